#pragma once
// Names in running text, labelled word by word as a person, a place or an
// organisation, as the kit's people checks expect of the platform's language
// tagger. The labels are the tagger's own judgement; callers filter them.
//
// This machine has no trained name recogniser. RuleNameTagger finds names by
// their shape: runs of capitalised words are one name, a word that only opens
// a sentence is not counted on its capital, and a person test decides
// whether a name is a person. ScriptedNameTagger (Platform/Simulation) labels
// exactly what a test tells it to.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::platform {

class NameTagger {
public:
    enum class Tag { personalName, placeName, organizationName };

    struct Token {
        std::string text;    // the name as written; joined names are one token
        std::size_t offset;  // byte offset of its start in the tagged text
        Tag tag;
        friend bool operator==(const Token&, const Token&) = default;
    };

    virtual ~NameTagger() = default;
    // The names of a text written in `language` (a base code), in text order.
    virtual std::vector<Token> names(std::string_view text, std::string_view language) const = 0;

    // The process-wide tagger installed with setCurrent, or nullptr when none
    // is (callers then use a RuleNameTagger with their own person test).
    static std::shared_ptr<const NameTagger> current();
    static void setCurrent(std::shared_ptr<const NameTagger> tagger);
};

std::string_view rawValue(NameTagger::Tag tag);

// Names by their shape, for Latin-script languages.
class RuleNameTagger : public NameTagger {
public:
    // Whether a name (one to three words) is a person's.
    using PersonTest = std::function<bool(std::string_view)>;
    // Without a test, a name of one or two capitalised words is a person.
    explicit RuleNameTagger(PersonTest isPerson = {});

    std::vector<Token> names(std::string_view text, std::string_view language) const override;

private:
    PersonTest isPerson_;
};

}  // namespace velmoran::platform
