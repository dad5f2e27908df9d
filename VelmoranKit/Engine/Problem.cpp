#include "VelmoranKit/Engine/Problem.hpp"

#include "Platform/Foundation/Strings.hpp"

namespace velmoran {

namespace {

std::string joined(const std::vector<std::string>& values, bool quoted = false) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += ", ";
        if (quoted) out += '"';
        out += values[i];
        if (quoted) out += '"';
    }
    return out;
}

bool sameTexts(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!platform::canonicallyEqual(a[i], b[i])) return false;
    }
    return true;
}

}  // namespace

std::string Problem::said(bool korean) const {
    switch (kind_) {
        case Kind::language:
            return korean ? "결과 전체를 " + text_ + "로 쓰세요." : "The result must be written entirely in " + text_ + ".";
        case Kind::missing:
        case Kind::lost:
            return (korean ? "다음을 그대로 남기세요: " : "Keep these as they are: ") + joined(values_);
        case Kind::invented:
            return (korean ? "주어지지 않은 것은 쓰지 마세요: " : "Don't write what nobody gave: ") + joined(values_);
        case Kind::registerOf:
            // A speech level only exists in Korean output.
            return register_ == Lang::Register::casual ? "반말로 쓰세요. '요'나 '니다'로 끝내지 마세요." : "존댓말로 쓰세요.";
        case Kind::reworded:
            if (korean) return "쓴 단어를 다른 말로 바꾸지 말고 그대로 쓰세요: " + joined(values_);
            return "Use the person's own words: the result must contain " + joined(values_, true) +
                   ", and no other word in its place. It is only a saying.";
        case Kind::shape:
        case Kind::wrong:
            return text_;
        case Kind::empty:
            return korean ? "결과를 비우지 마세요." : "Don't leave the result empty.";
        case Kind::echo:
            return korean ? "받은 글을 되풀이하지 말고, 보낼 메시지를 새로 쓰세요."
                          : "Don't repeat what you were given: write the new message itself.";
        case Kind::blank:
            return korean ? "[ ] 같은 빈칸을 남기지 마세요. 모르는 것은 빼세요."
                          : "Leave no blanks in brackets to fill in; leave out what isn't known.";
        case Kind::leak:
            return korean ? "메시지만 쓰세요." : "Write only the message.";
        case Kind::tooLong:
            return korean ? "가장 중요한 것만 남겨 더 짧게 쓰세요." : "Keep only the main point. Write it shorter.";
        case Kind::tooShort:
            return korean ? "원래 내용을 모두 담으세요." : "Keep all of the message.";
        case Kind::added:
            return korean ? "초안에 없는 말을 덧붙이지 말고, 있는 말만 고치세요." : "Add nothing the draft doesn't say.";
        case Kind::notAQuestion:
            return korean ? "질문은 질문 그대로 두세요." : "Keep the question a question.";
        case Kind::turned:
            return korean ? "숫자의 순서와 '안', '못' 같은 부정을 초안 그대로 두세요."
                          : "Keep the numbers in order, and every \"not\".";
        case Kind::cut:
            return korean ? "모든 문장을 담으세요." : "Keep every sentence.";
        case Kind::declined:
            return korean ? "이것은 사용자의 글을 고치는 일일 뿐입니다. 거절하지 말고 결과만 쓰세요."
                          : "This only rewrites the person's own words. Don't decline; write the result.";
    }
    return {};
}

bool operator==(const Problem& a, const Problem& b) {
    return a.kind_ == b.kind_ && a.register_ == b.register_ && sameTexts(a.values_, b.values_) &&
           platform::canonicallyEqual(a.text_, b.text_);
}

int Problem::weight(Kind kind) {
    switch (kind) {
        case Kind::missing:
        case Kind::registerOf:
        case Kind::reworded:
        case Kind::shape:
        case Kind::tooLong:
        case Kind::tooShort:
        case Kind::notAQuestion:
            return 1;
        default:
            return 10;
    }
}

}  // namespace velmoran
