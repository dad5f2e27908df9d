// keyboard-data: writes the keyboard's built-in data (VelmoranKit/Keyboard/Data)
// from pinned inputs. Run through scripts/keyboard-data, which fetches the
// inputs and builds this program.
//
//   keyboard-data --npm <node_modules> --authored <tools/keyboard-data> --out <folder>
//                 --xkb-version <the installed xkb-data's version>
//
// Nothing is written unless every step's checks pass.
#include <cstdio>
#include <exception>
#include <sstream>
#include <string>
#include <string_view>

#include <unicode/uversion.h>
#include <zlib.h>

#include "tools/keyboard-data/Common.hpp"
#include "tools/keyboard-data/Layouts.hpp"
#include "tools/keyboard-data/Letters.hpp"
#include "tools/keyboard-data/Words.hpp"

namespace {

// Prints the usage line to stderr and returns 2, the exit status for a bad command line (1 is kept
// for a failed run).
int usage() {
    std::fputs("usage: keyboard-data --npm <node_modules> --authored <tools/keyboard-data> --out <folder>"
               " --xkb-version <version>\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kbdata;
    fs::path npm, authored, out;
    std::string xkbVersion;
    // Reads flags in pairs; stopping at i + 1 < argc means a last flag without a value is never
    // read past the end of argv.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        if (flag == "--npm") npm = argv[i + 1];
        else if (flag == "--authored") authored = argv[i + 1];
        else if (flag == "--out") out = argv[i + 1];
        else if (flag == "--xkb-version") xkbVersion = argv[i + 1];
        else return usage();
    }
    // An even argc means an odd number of arguments, so some flag lacks its value (e.g. four
    // arguments plus the program name gives argc 5). Each of the four flags is required.
    if (argc % 2 == 0 || npm.empty() || authored.empty() || out.empty() || xkbVersion.empty()) return usage();
    try {
        Inputs inputs{npm, authored, {}};
        Outputs outputs(out);
        Report report;
        // The word step must run first: letters reads its lists, and each step adds its own
        // section to the report.
        const auto lists = words(inputs, outputs, report);
        letters(inputs, lists, outputs, report);
        layouts(inputs, xkbVersion, outputs, report);

        std::ostringstream md;
        md << "# Sources of the keyboard's built-in data\n\n"
           << "Written by tools/keyboard-data (run scripts/keyboard-data; scripts/keyboard-data --check\n"
           << "regenerates into a temporary folder and compares). Packed texts are Base64 of raw DEFLATE\n"
           << "made with zlib " << ZLIB_VERSION << "; text handling is ICU " << U_ICU_VERSION << ".\n\n";
        // Sections appear in the order the steps added them.
        for (const auto& section : report.sections) md << section << "\n";
        md << "## Inputs (SHA-256)\n\n";
        // Hashes are gathered into inputs by the steps as they read files.
        for (const auto& [name, hash] : inputs.hashes) md << "- `" << hash << "` " << name << "\n";
        // SOURCES.md is added before commit so that it is written together with the data it
        // describes.
        outputs.add("SOURCES.md", md.str());
        outputs.commit();
    } catch (const Failure& failure) {
        std::fprintf(stderr, "keyboard-data: %s\n", failure.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "keyboard-data: %s\n", error.what());
        return 1;
    }
    return 0;
}
