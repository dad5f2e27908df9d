#pragma once
// Words kept end to end in one buffer. A dictionary gives hundreds of
// thousands of words, mostly a few letters long: a string of its own for
// each cost more in the allocator (and, in a sanitized build, in its
// bookkeeping) than reading them did. Here a list is two allocations,
// however many words it holds.
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::platform {

class WordList {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        const_iterator(const WordList* list, std::size_t at) : list_(list), at_(at) {}
        std::string_view operator*() const { return (*list_)[at_]; }
        std::string_view operator[](difference_type n) const { return (*list_)[at_ + static_cast<std::size_t>(n)]; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) {
            auto was = *this;
            ++at_;
            return was;
        }
        const_iterator& operator--() {
            --at_;
            return *this;
        }
        const_iterator operator--(int) {
            auto was = *this;
            --at_;
            return was;
        }
        const_iterator& operator+=(difference_type n) {
            at_ = static_cast<std::size_t>(static_cast<difference_type>(at_) + n);
            return *this;
        }
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

    private:
        const WordList* list_ = nullptr;
        std::size_t at_ = 0;
    };

    WordList() = default;
    explicit WordList(const std::vector<std::string>& words) {
        std::size_t bytes = 0;
        for (const auto& word : words) bytes += word.size();
        reserve(words.size(), bytes);
        for (const auto& word : words) push_back(word);
    }

    void reserve(std::size_t words, std::size_t bytes) {
        ends_.reserve(words);
        text_.reserve(bytes);
    }
    void push_back(std::string_view word) {
        text_.append(word);
        ends_.push_back(text_.size());
    }
    // Drops every word and gives the memory back.
    void release() {
        std::string().swap(text_);
        std::vector<std::size_t>().swap(ends_);
    }

    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    // The bytes of all the words together.
    std::size_t bytes() const { return text_.size(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t start = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(start, ends_[i] - start);
    }
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    std::string text_;
    std::vector<std::size_t> ends_;  // where each word ends in text_
};

}  // namespace velmoran::platform
