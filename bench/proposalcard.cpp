// The texts of a proposal card of eight rows, as each redraw of the panel
// makes them: with the shared formatters, and with ICU's formatters made anew
// for every row.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "VelmoranKit/Keyboard/FieldNames.hpp"
#include "VelmoranKit/Keyboard/FieldRow.hpp"
#include "VelmoranKit/Keyboard/SpanEdits.hpp"

namespace {

using namespace velmoran;
using Field = Proposal::Field;

std::vector<Field> eightFields() {
    const std::string ny = "America/New_York";
    const auto cal = SpanEdits::calendar(ny);
    const platform::Date day = *cal.date(2026, 3, 12);
    const platform::Date ten = *cal.settingTime(10, 0, day);
    const platform::Date late = *cal.settingTime(22, 0, day);
    return {
        Field::of("title", Proposal::Text{"Dinner with Mina"}, true),
        Field::of("when", Proposal::Span{ten, ten.adding(5400), false, ny}, true),
        Field::of("late", Proposal::Span{late, late.adding(3 * 3600), false, ny}, false),
        Field::of("days", Proposal::Span{day, day.adding(3 * 86400), true, ny}, false),
        Field::of("due", Proposal::DueValue{Proposal::Due{ten, true, ny}}, false),
        Field::of("place", Proposal::PlaceValue{}, false),
        Field::of("container", Proposal::Choice{"home", {Proposal::Choice::Option("home", "Home", "")}}, false),
        Field::of("notes", Proposal::Long{}, false),
    };
}

void card(const std::vector<Field>& fields, bool fresh) {
    for (const Field& field : fields) {
        if (fresh) FieldNames::dropCache();
        benchmark::DoNotOptimize(FieldRow::shown(field));
        benchmark::DoNotOptimize(FieldRow::more(field));
    }
}

void BM_ProposalCardCachedFormatters(benchmark::State& state) {
    const auto fields = eightFields();
    for (auto _ : state) card(fields, false);
}
BENCHMARK(BM_ProposalCardCachedFormatters);

void BM_ProposalCardFormattersPerRow(benchmark::State& state) {
    const auto fields = eightFields();
    for (auto _ : state) card(fields, true);
}
BENCHMARK(BM_ProposalCardFormattersPerRow);

}  // namespace
