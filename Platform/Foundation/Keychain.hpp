#pragma once
// The product's keychain: generic-password items in one SQLite file that every
// process of the product shares, in a directory of its own inside the app
// group's container. The directory is 0700 and the file (with its journal)
// 0600; a file or directory that belongs to someone else, or that others may
// read, is never used.
//
// Items are found by service, access group and account; the account and the
// generic attribute are bytes, never file names. Every operation is one SQLite
// transaction; the writing ones take the write lock at their start, so a
// search on the generic attribute and the change it guards are atomic across
// processes. Deleted items are overwritten in the file.
//
// Statuses are those of the platform's keychain, so callers map one set.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmoran::platform::Keychain {

using Status = std::int32_t;
inline constexpr Status success = 0;
inline constexpr Status itemNotFound = -25300;
inline constexpr Status duplicateItem = -25299;
inline constexpr Status interactionNotAllowed = -25308;
// The store file cannot be used (missing home, unsafe owner or mode).
inline constexpr Status notAvailable = -25291;
// SQLite failed underneath.
inline constexpr Status ioError = -36;

// What an operation searches for. An absent account or generic matches any;
// an absent or empty group is the items without a group.
struct Query {
    std::string service;
    std::optional<std::string> group;
    std::optional<std::string> account;
    std::optional<std::string> generic;
};

struct Item {
    std::string account;
    std::string data;  // empty when only attributes were asked for
    std::optional<std::string> generic;
};

// The first matching item, with its data.
Status copyOne(const Query& query, Item& out);
// Every matching item's attributes (no data is read).
Status copyAttributes(const Query& query, std::vector<Item>& out);
// A new item; duplicateItem when the account is taken, whatever its generic.
Status add(const Query& item, const std::string& data);
// Sets data and generic of the items the query matches; itemNotFound when none does.
Status update(const Query& search, const std::string& data, const std::optional<std::string>& generic);
// Removes the matching items; itemNotFound when none does.
Status remove(const Query& search);

// Where the file is for the current home directory; absent without one.
std::optional<std::filesystem::path> file();

}  // namespace velmoran::platform::Keychain
