/*
 * Runs md4c over the Markdown and turns its callbacks into display blocks. BlockCollector keeps a
 * stack of open blocks, counters for the open inline spans and a stack of link targets. Each text
 * callback adds a styled run to the pending text. Entering or leaving any block first flushes that
 * pending text into a block whose kind comes from the stack at that moment. Entities are decoded
 * here, and StyledText merges runs of equal styling as they arrive.
 */
#include "shell/about/release_notes.h"

#include <md4c.h>

#include <array>
#include <charconv>
#include <utility>

#include "library/resource_locator.h"
#include "text/code_points.h"
#include "text/trim.h"

namespace tovalune {

namespace {

// Raw HTML stays text; tables and strike-through are read as such.
constexpr unsigned kParserFlags = MD_FLAG_NOHTML | MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH;

struct NamedEntity {
    std::string_view name;
    char32_t codePoint;
};

// The entities release notes plausibly use; others stay as written.
constexpr std::array<NamedEntity, 16> kNamedEntities{{
    {"&amp;", U'&'},       {"&lt;", U'<'},        {"&gt;", U'>'},        {"&quot;", U'"'},
    {"&apos;", U'\''},     {"&nbsp;", U'\u00A0'}, {"&copy;", U'\u00A9'}, {"&reg;", U'\u00AE'},
    {"&trade;", U'\u2122'}, {"&hellip;", U'\u2026'}, {"&mdash;", U'\u2014'}, {"&ndash;", U'\u2013'},
    {"&lsquo;", U'\u2018'}, {"&rsquo;", U'\u2019'}, {"&ldquo;", U'\u201C'}, {"&rdquo;", U'\u201D'},
}};

// Numeric references are read in decimal or, after x or X, in hexadecimal, so "&#x2014;" gives the
// digits "2014" in base 16, which is U+2014; any name outside the table is returned unchanged.
std::string decodedEntity(std::string_view entity)
{
    if (entity.size() > 3 && entity.starts_with("&#") && entity.ends_with(';')) {
        std::string_view digits = entity.substr(2, entity.size() - 3);
        int base = 10;
        if (digits.front() == 'x' || digits.front() == 'X') {
            digits.remove_prefix(1);
            base = 16;
        }
        std::uint32_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
        // Trailing non-digits, as in "&#12a;", empty digits, as in "&#x;", and values too large
        // for 32 bits all keep the entity as written.
        if (error != std::errc() || end != digits.data() + digits.size())
            return std::string(entity);
        // NUL and values outside Unicode become the replacement character, as CommonMark says.
        if (value == 0 || value > 0x10FFFF)
            value = 0xFFFD;
        return text::fromCodePoints(std::u32string(1, static_cast<char32_t>(value)));
    }
    for (const NamedEntity& named : kNamedEntities) {
        if (named.name == entity)
            return text::fromCodePoints(std::u32string(1, named.codePoint));
    }
    return std::string(entity);
}

// md4c splits an attribute such as a link target into pieces. substr_offsets holds each piece's
// start and ends with an offset equal to size, which stops the loop; substr_types says whether a
// piece is plain text, an entity or a NUL.
std::string attributeText(const MD_ATTRIBUTE& attribute)
{
    std::string result;
    for (int index = 0; attribute.substr_offsets[index] < attribute.size; ++index) {
        const MD_OFFSET begin = attribute.substr_offsets[index];
        const MD_OFFSET end = attribute.substr_offsets[index + 1];
        const std::string_view piece(attribute.text + begin, end - begin);
        switch (attribute.substr_types[index]) {
        case MD_TEXT_ENTITY:
            result += decodedEntity(piece);
            break;
        case MD_TEXT_NULLCHAR:
            result += "\uFFFD";
            break;
        default:
            result += piece;
        }
    }
    return result;
}

// One enclosing block of the text being read.
struct OpenBlock {
    MD_BLOCKTYPE type;
    // A heading's level.
    int level = 0;
    // A list item's number; an ordered list's next number.
    int ordinal = 1;
};

// Receives md4c's callbacks through the user pointer given to md_parse and is meant for one parse,
// after which takeBlocks hands over the result.
class BlockCollector {
public:
    // Capture-free lambdas convert to the plain function pointers md4c expects and forward to the
    // collector behind `self`. Every callback returns 0, which lets the parse go on, because a
    // non-zero return would abort it.
    static MD_PARSER parser()
    {
        MD_PARSER parser{};
        parser.abi_version = 0;
        parser.flags = kParserFlags;
        parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
            return static_cast<BlockCollector*>(self)->enterBlock(type, detail);
        };
        parser.leave_block = [](MD_BLOCKTYPE, void*, void* self) {
            return static_cast<BlockCollector*>(self)->leaveBlock();
        };
        parser.enter_span = [](MD_SPANTYPE type, void* detail, void* self) {
            return static_cast<BlockCollector*>(self)->enterSpan(type, detail);
        };
        parser.leave_span = [](MD_SPANTYPE type, void*, void* self) {
            return static_cast<BlockCollector*>(self)->leaveSpan(type);
        };
        parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
            return static_cast<BlockCollector*>(self)->addText(type, std::string_view(text, size));
        };
        return parser;
    }

    std::vector<ReleaseNotes::Block> takeBlocks() { return std::move(blocks_); }

private:
    int enterBlock(MD_BLOCKTYPE type, void* detail)
    {
        // Text seen so far belongs to the enclosing block, so it is closed before the new block
        // opens. For example, a tight list item's text becomes its own block before a nested list
        // starts.
        finishBlock();
        OpenBlock block{.type = type};
        if (type == MD_BLOCK_H)
            block.level = static_cast<int>(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level);
        if (type == MD_BLOCK_OL)
            block.ordinal = static_cast<int>(static_cast<MD_BLOCK_OL_DETAIL*>(detail)->start);
        // An item takes its list's next number and advances it, so a list starting at 3 gives its
        // items 3, 4, 5.
        if (type == MD_BLOCK_LI && !open_.empty() && open_.back().type == MD_BLOCK_OL)
            block.ordinal = open_.back().ordinal++;
        open_.push_back(block);
        return 0;
    }

    int leaveBlock()
    {
        // Flushing before the pop lets kindOfPending still see the block being left.
        finishBlock();
        if (!open_.empty())
            open_.pop_back();
        return 0;
    }

    // Counters rather than flags keep the styling right when the same span is nested, such as
    // emphasis inside emphasis.
    int enterSpan(MD_SPANTYPE type, void* detail)
    {
        switch (type) {
        case MD_SPAN_STRONG:
            ++strong_;
            break;
        case MD_SPAN_EM:
            ++emphasis_;
            break;
        case MD_SPAN_CODE:
            ++code_;
            break;
        case MD_SPAN_DEL:
            ++strikethrough_;
            break;
        case MD_SPAN_A:
            // Links stack so that text takes the innermost target, and leaveSpan pops it.
            links_.push_back(attributeText(static_cast<MD_SPAN_A_DETAIL*>(detail)->href));
            break;
        default:
            break;
        }
        return 0;
    }

    int leaveSpan(MD_SPANTYPE type)
    {
        switch (type) {
        case MD_SPAN_STRONG:
            --strong_;
            break;
        case MD_SPAN_EM:
            --emphasis_;
            break;
        case MD_SPAN_CODE:
            --code_;
            break;
        case MD_SPAN_DEL:
            --strikethrough_;
            break;
        case MD_SPAN_A:
            if (!links_.empty())
                links_.pop_back();
            break;
        default:
            break;
        }
        return 0;
    }

    int addText(MD_TEXTTYPE type, std::string_view text)
    {
        std::string piece;
        switch (type) {
        case MD_TEXT_NULLCHAR:
            piece = "\uFFFD";
            break;
        // A hard break stays a newline in the text and a soft break becomes a space, so wrapped
        // source lines join into one line.
        case MD_TEXT_BR:
            piece = "\n";
            break;
        case MD_TEXT_SOFTBR:
            piece = " ";
            break;
        case MD_TEXT_ENTITY:
            piece = decodedEntity(text);
            break;
        default:
            piece = text;
        }
        // Text inside a code block is marked as code even without a code span.
        const bool inCodeBlock = !open_.empty() && open_.back().type == MD_BLOCK_CODE;
        pending_.append(StyledRun{
            .text = std::move(piece),
            .strong = strong_ > 0,
            .emphasis = emphasis_ > 0,
            .code = code_ > 0 || inCodeBlock,
            .strikethrough = strikethrough_ > 0,
            .link = links_.empty() ? std::nullopt : std::optional<std::string>(links_.back()),
        });
        return 0;
    }

    // The innermost heading or list decides; anything else is a paragraph.
    ReleaseNotes::Kind kindOfPending() const
    {
        // Walks from the innermost open block outward. A list item only records its number, and
        // the list found next decides between numbered and bullet, so a paragraph inside an item
        // numbered 3 becomes NumberedItem{3}. Blockquotes, code blocks and paragraphs are passed
        // over.
        int ordinal = 1;
        for (auto block = open_.rbegin(); block != open_.rend(); ++block) {
            switch (block->type) {
            case MD_BLOCK_H:
                return ReleaseNotes::Heading{block->level};
            case MD_BLOCK_LI:
                ordinal = block->ordinal;
                break;
            case MD_BLOCK_OL:
                return ReleaseNotes::NumberedItem{ordinal};
            case MD_BLOCK_UL:
                return ReleaseNotes::BulletItem{};
            default:
                break;
            }
        }
        return ReleaseNotes::Paragraph{};
    }

    void finishBlock()
    {
        StyledText text = std::exchange(pending_, StyledText{});
        // Thematic breaks and empty items give no block and use no number.
        if (text::trimWhitespaceAndNewlines(text.plainText()).empty())
            return;
        // The id is the count of blocks so far, so skipping blank text above keeps ids running
        // from 0 without gaps.
        blocks_.push_back(ReleaseNotes::Block{
            .id = static_cast<int>(blocks_.size()),
            .kind = kindOfPending(),
            .text = std::move(text),
        });
    }

    std::vector<OpenBlock> open_;
    StyledText pending_;
    int strong_ = 0;
    int emphasis_ = 0;
    int code_ = 0;
    int strikethrough_ = 0;
    std::vector<std::string> links_;
    std::vector<ReleaseNotes::Block> blocks_;
};

} // namespace

// Concatenates the runs' text without styling; finishBlock uses it to spot blank blocks.
std::string StyledText::plainText() const
{
    std::string text;
    for (const StyledRun& run : runs)
        text += run.text;
    return text;
}

void StyledText::append(StyledRun run)
{
    // Empty runs are dropped and a run styled like the last one is joined to it, so "a" then "b"
    // in plain text give one run "ab", and adjacent runs always differ.
    if (run.text.empty())
        return;
    if (!runs.empty()) {
        StyledRun& last = runs.back();
        if (last.strong == run.strong && last.emphasis == run.emphasis && last.code == run.code &&
            last.strikethrough == run.strikethrough && last.link == run.link) {
            last.text += run.text;
            return;
        }
    }
    runs.push_back(std::move(run));
}

ReleaseNotes ReleaseNotes::parse(std::string_view markdown)
{
    BlockCollector collector;
    const MD_PARSER parser = BlockCollector::parser();
    // The parser reads one byte past the given length: it gets a NUL-terminated copy.
    const std::string terminated(markdown);
    // md_parse returns 0 on success; any other result falls through to the plain paragraph below.
    if (md_parse(terminated.c_str(), static_cast<MD_SIZE>(terminated.size()), &parser, &collector) == 0)
        return ReleaseNotes{collector.takeBlocks()};
    // The parser gave up (out of memory): the whole text as one plain paragraph.
    std::string trimmed = text::trimWhitespaceAndNewlines(markdown);
    if (trimmed.empty())
        return ReleaseNotes{};
    StyledText text;
    text.append(StyledRun{.text = std::move(trimmed)});
    return ReleaseNotes{{Block{.id = 0, .kind = Paragraph{}, .text = std::move(text)}}};
}

std::optional<ReleaseNotes> ReleaseNotes::fromResources(const ResourceLocator& resources)
{
    const std::optional<std::string> markdown = resources.contents("WhatsNew", "md");
    if (!markdown || !text::isValidUtf8(*markdown))
        return std::nullopt;
    return parse(*markdown);
}

} // namespace tovalune
