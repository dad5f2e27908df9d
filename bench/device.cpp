// The device sources' heavy paths: a contact search over a large address
// book, and the meeting link of an event whose notes are long and full of links.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Device/ContactStore.hpp"
#include "Platform/Simulation/ScriptedContactStore.hpp"
#include "VelmoranKit/Engine/AddressBook.hpp"
#include "VelmoranKit/Engine/MeetingLink.hpp"

namespace {

using namespace velmoran;
namespace Contacts = platform::Contacts;

void addressBookFind(benchmark::State& state) {
    auto store = std::make_shared<platform::ScriptedContactStore>();
    store->setStatus(Contacts::AuthorizationStatus::authorized);
    const char* givens[] = {"Ana", "Ben", "Chloé", "Dmitri", "민준", "서연", "Yuki", "Wei"};
    std::vector<Contacts::Contact> contacts;
    for (int i = 0; i < 10000; ++i) {
        Contacts::Contact c;
        c.identifier = std::to_string(i);
        c.givenName = givens[i % 8];
        c.familyName = "Family" + std::to_string(i % 500);
        c.nickname = i % 7 == 0 ? "Nick" + std::to_string(i) : "";
        c.organizationName = i % 11 == 0 ? "Works " + std::to_string(i) : "";
        contacts.push_back(std::move(c));
    }
    store->setContacts(std::move(contacts));
    platform::ContactStore::setCurrent(store);
    AddressBook book;
    for (auto _ : state) benchmark::DoNotOptimize(book.find("Chloe Family42", {}));
    platform::ContactStore::setCurrent(nullptr);
}
BENCHMARK(addressBookFind)->Unit(benchmark::kMillisecond);

void meetingLinkInLongNotes(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const int most = static_cast<int>(state.range(1));
    std::string notes;
    int links = 0;
    while (notes.size() < size) {
        if (links < most - 1) {
            notes += "Agenda item " + std::to_string(links) + ": https://example.com/docs/" + std::to_string(links) +
                     "?ref=calendar. ";
            ++links;
        } else {
            notes += "Some plain words of the meeting notes without any link in them at all. ";
        }
    }
    notes += " Join: https://acme.zoom.us/j/123456789";
    for (auto _ : state) benchmark::DoNotOptimize(MeetingLink::find(std::nullopt, std::nullopt, notes, true));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(notes.size()));
}
// 1 MB with 5,000 links; a quarter of it with a quarter of the links shows
// the time grows in step with the text.
BENCHMARK(meetingLinkInLongNotes)->Args({250000, 1250})->Args({1000000, 5000})->Unit(benchmark::kMillisecond);

}  // namespace
