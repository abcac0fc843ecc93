// refgen: writes the language reference (docs/reference/*.md), the help viewer's reference
// topics, the reference's example scripts and the gallery page, from the prose of
// docs/reference/src/*.ref and the tables of the code (verbs, record layouts and qualifiers,
// SET sub-commands, built-in functions, typesetter primitives, graph words, colours, markers).
//
// Where a table holds the facts, the generator writes them (syntax, other names, qualifiers,
// parameter and result types) and refuses to go on when the prose and the table disagree: a
// verb, sub-command, function or primitive without its entry, an entry that names nothing in
// the table, or a syntax whose operands are not the ones the parser reads.
//
//   refgen pages SRC OUT          write the pages into OUT
//   refgen check SRC OUT          exit 1 when a page in OUT is not what `pages` would write
//   refgen help SRC HELP-IN HELP-OUT   HELP-IN followed by the reference's help topics
//   refgen examples SRC OUT       every example as OUT/ID.vel, its data files, OUT/examples.list
//   refgen gallery SRC OUT.md PICTURES   the gallery page; pictures at PICTURES/ID.png
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "expr/function_table.h"
#include "graph/graph.h"
#include "graphics/colors.h"
#include "graphics/markers.h"
#include "lang/command_table.h"
#include "reference_source.h"
#include "text/typesetter.h"

namespace fs = std::filesystem;
using namespace kvel;
using namespace kvel::refgen;

namespace {

// Prose is wrapped to this width before help_line adds its two blanks, so a wrapped line takes up
// to 78 characters and stays under the limit below.
constexpr std::size_t kHelpWidth = 76;       // text columns of a help line after its indent
constexpr std::size_t kHelpLineLimit = 89;   // the viewer reads lines of at most 89 characters

// Complaints gather here while the pages are built, so one run reports them together; main prints
// them and stops before it writes anything.
std::vector<std::string> g_errors;
// Pass a null `e` for a complaint about the page as a whole: the message then starts with the
// source alone, otherwise with source:line. It only records, so the caller goes on and must itself
// skip or bound what the bad entry would break.
void fail(const Entry* e, const Page& page, const std::string& why) {
  g_errors.push_back(page.source + (e ? ":" + std::to_string(e->line) : "") + ": " + why);
}

std::string lower(std::string_view s) {
  std::string r(s);
  // The cast to unsigned char is required: tolower is undefined for a negative char, which a byte
  // of UTF-8 text can be.
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}
std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}
std::string join(const std::vector<std::string>& parts, const std::string& between) {
  std::string r;
  for (std::size_t i = 0; i < parts.size(); ++i) r += (i ? between : "") + parts[i];
  return r;
}

// An entry's name as an anchor and a file name: letters and digits, the rest `_`.
std::string slug(const std::string& key) {
  // Example: `\alpha` becomes `_alpha` and then `alpha`. Only leading underscores are dropped;
  // inner and trailing ones stay. Anchors, links, example files and picture names all go through
  // here, so a change of the rule renames them together.
  std::string r;
  for (char c : lower(key)) r += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  while (!r.empty() && r.front() == '_') r.erase(r.begin());
  // Nothing is left when the key had no letter or digit. Such a key is spelled by its byte codes
  // instead, so `^` gives `x5e` and `_` gives `x5f`, which keeps the anchor from being empty and
  // the two apart.
  if (!r.empty()) return r;
  // A key of signs alone (`^`, `_`) is named by their codes.
  char code[8];
  for (unsigned char c : key) {
    std::snprintf(code, sizeof code, "x%02x", c);
    r += code;
  }
  return r;
}
// The page name in front keeps entries with the same key on two pages apart. The reference's
// picture link, the gallery's anchor and the example's file name must agree, so they all take the
// id from here.
std::string example_id(const Page& page, const Entry& e) { return page.name + "-" + slug(e.key); }

// What the generator adds to an entry from the tables.
struct Facts {
  std::vector<std::string> syntax;  // lines of syntax
  // render_help reads the other names back out of the note that starts with `Also written ` and
  // has them in backticks; the wording is therefore a format that both sides must keep.
  std::vector<std::string> notes;   // short lines: other names, types, qualifiers
};

// --- commands -----------------------------------------------------------------------------

std::string qualifier_syntax(std::span<const Qualifier> table) {
  // Keywords that share a slot are alternatives for one setting and belong in one bracket. The
  // ordered map puts the brackets in slot order, and within a slot the keywords keep the order of
  // the table.
  std::map<int, std::vector<const Qualifier*>> slots;
  for (const Qualifier& q : table) slots[q.slot].push_back(&q);
  std::vector<std::string> parts;
  for (auto& [slot, entries] : slots) {
    std::vector<std::string> names;
    for (const Qualifier* q : entries) names.push_back(lower(q->keyword));
    std::string part = join(names, "|");
    // The first keyword of the slot decides which value is shown for the whole bracket. Two
    // keywords A and B in one Number slot come out as `[a|b n]`; a Flag takes no value and shows
    // its keyword alone.
    switch (entries.front()->kind) {
      case QualifierKind::Number: part += " n"; break;
      case QualifierKind::String: part += " name"; break;
      case QualifierKind::Colour: part += " colour"; break;
      case QualifierKind::Justify: part += " j"; break;
      case QualifierKind::ArrowEnd: part += " start|end|both"; break;
      case QualifierKind::Flag: break;
    }
    parts.push_back("[" + part + "]");
  }
  return join(parts, " ");
}

// Tells whether an operand kind stands for one written word in the syntax. The default is true, so
// a kind newly added to the enum is counted as a value until it is listed here.
bool is_value_operand(OperandKind k) {
  switch (k) {
    case OperandKind::Qualifiers: case OperandKind::SizeFactor: case OperandKind::BeginTail:
    case OperandKind::CurvePairs: case OperandKind::SetList: case OperandKind::WriteList:
      return false;
    default:
      return true;
  }
}

// Counts the words a user must write: those outside brackets that are neither `...` nor a choice
// with `|`. For `x y [r] a|b` the result is 2.
std::size_t required_params(const Entry& e) {
  std::size_t n = 0;
  int depth = 0;
  // The depth goes up before the word is judged and down after it, so both ends of an optional
  // group of several words, such as `[name` and `n]`, fall inside the brackets and are not
  // counted.
  for (const std::string& p : e.params) {
    if (p.front() == '[') ++depth;
    if (depth == 0 && p != "..." && p.find('|') == std::string::npos) ++n;
    if (p.back() == ']') --depth;
  }
  return n;
}

// Checks both ways: entries are looked up in the verb table first, then the table is searched for
// verbs without an entry. The syntax line is the entry's own words followed by the qualifiers of
// the record layout.
void command_facts(const Page& page, std::map<std::string, Facts>& facts) {
  // Spellings of one command share its command word, so this groups a verb with its other names.
  // It serves the `Also written` note and the search for undocumented verbs.
  std::map<std::uint32_t, std::vector<std::string>> names;
  for (const Verb& v : kVerbs) {
    const RecordLayout* layout = record_layout_of(command_word(v.command));
    // Words without a record layout, or marked as no verb, are left out here and so need no entry.
    if (!layout || layout->grammar == Grammar::NotAVerb) continue;
    names[command_word(v.command)].push_back(std::string(v.text));
  }
  std::set<std::string> documented;
  for (const Entry& e : page.entries) {
    Command c = find_verb(upper(e.key));
    // A key without lower-case letters claims to be a verb, so an unknown one is an error. A key
    // with a lower-case letter that matches no verb is taken as a plain heading and skipped.
    if (c == Command::Empty) {
      if (e.key == upper(e.key)) fail(&e, page, "`" + e.key + "` is not a verb of the command table");
      continue;
    }
    documented.insert(upper(e.key));
    const RecordLayout& layout = *record_layout_of(command_word(c));
    Facts& f = facts[e.key];
    std::string line = lower(e.key);
    for (const std::string& p : e.params) line += " " + p;
    bool has_area = false, has_list = false;
    std::size_t values = 0;
    for (int i = 0; i < layout.count; ++i) {
      OperandKind k = layout.operands[static_cast<std::size_t>(i)];
      if (k == OperandKind::Qualifiers) has_area = true;
      if (k == OperandKind::CurvePairs || k == OperandKind::SetList ||
          k == OperandKind::WriteList || k == OperandKind::BeginTail)
        has_list = true;
      if (is_value_operand(k)) ++values;
    }
    // The qualifiers come from the table and go after the entry's own words, so the prose does not
    // have to list them.
    if (has_area) line += " " + qualifier_syntax(qualifier_table(layout.qualifiers));
    // The comparison is exact and in lower case: the keyword must stand in the entry as a word of
    // its own, without brackets.
    if (!layout.keyword.empty() && layout.grammar == Grammar::Operands &&
        std::find(e.params.begin(), e.params.end(), lower(layout.keyword)) == e.params.end())
      fail(&e, page, "the syntax must show the keyword `" + lower(layout.keyword) + "`");
    f.syntax.push_back(line);
    for (const std::string& s : e.syntax) f.syntax.push_back(s);
    std::size_t written = required_params(e);
    // The fixed keyword was counted as a required word but is no value in the record, so it is
    // taken off. With a keyword and three values, four words are written and 3 is compared with 3.
    if (!layout.keyword.empty()) --written;
    // Records with a list or a begin tail take a varying number of words, so the count is compared
    // only for those without one.
    if (layout.grammar == Grammar::Operands && !has_list && written != values)
      fail(&e, page, "the syntax names " + std::to_string(written) + " operands, the record of `" +
                         e.key + "` holds " + std::to_string(values));
    std::vector<std::string> others;
    for (const std::string& n : names[command_word(c)])
      if (n != upper(e.key)) others.push_back("`" + lower(n) + "`");
    if (!others.empty()) f.notes.push_back("Also written " + join(others, ", ") + ".");
    if (layout.grammar == Grammar::NotImplemented)
      f.notes.push_back("The verb is known but not built: its line is reported as an "
                        "unimplemented command and stores nothing.");
  }
  // One documented spelling is enough for the whole group. When there is none, the message names
  // the group's first spelling in table order.
  for (auto& [number, verbs] : names) {
    bool any = false;
    for (const std::string& v : verbs) any = any || documented.count(v);
    if (!any) fail(nullptr, page, "the verb `" + verbs.front() + "` has no entry");
  }
}

// --- set ----------------------------------------------------------------------------------

std::string keyword_choices(std::span<const KeywordValue> table) {
  std::vector<std::string> words;
  for (const KeywordValue& k : table) words.push_back(lower(k.keyword));
  return join(words, "|");
}

void set_facts(const Page& page, std::map<std::string, Facts>& facts) {
  // Kept by command and not by keyword, so an entry for one spelling also covers the other
  // spellings of the same sub-command.
  std::set<SetCommand> documented;
  for (const Entry& e : page.entries) {
    const SetSubcommand* sub = nullptr;
    for (const SetSubcommand& s : kSetSubcommands)
      if (s.keyword == upper(e.key)) sub = &s;
    if (!sub) {
      if (e.key == upper(e.key)) fail(&e, page, "`" + e.key + "` is not a SET sub-command");
      continue;
    }
    documented.insert(sub->command);
    Facts& f = facts[e.key];
    std::string operand;
    // For join and cap styles the choices are written from the keyword tables and the entry's own
    // operand words are not used. For the other operands the words of the entry are the syntax.
    switch (sub->operand) {
      case SetOperand::JoinStyle: operand = keyword_choices(kJoinStyles); break;
      case SetOperand::CapStyle: operand = keyword_choices(kCapStyles); break;
      default: operand = join(e.params, " ");
    }
    if (operand.empty()) fail(&e, page, "the entry must name its operand");
    f.syntax.push_back("set " + lower(e.key) + " " + operand);
    std::vector<std::string> others;
    for (const SetSubcommand& s : kSetSubcommands)
      if (s.command == sub->command && s.keyword != sub->keyword)
        others.push_back("`" + lower(s.keyword) + "`");
    // Must start exactly like the notes of the verbs and functions, because render_help cuts the
    // names out of it.
    if (!others.empty()) f.notes.push_back("Also written " + join(others, ", ") + ".");
    if (sub->operand == SetOperand::Justify) {
      std::vector<std::string> words;
      for (const KeywordValue& k : kJustifyCodes) words.push_back("`" + lower(k.keyword) + "`");
      f.notes.push_back("Justifications: " + join(words, ", ") + ".");
    }
  }
  for (const SetSubcommand& s : kSetSubcommands)
    if (!documented.count(s.command))
      fail(nullptr, page, "the SET sub-command `" + std::string(s.keyword) + "` has no entry");
}

// --- functions ----------------------------------------------------------------------------

const char* type_name(int t) { return t == 1 ? "number" : t == 2 ? "string" : "any"; }

void function_facts(const Page& page, std::map<std::string, Facts>& facts) {
  std::set<int> documented;
  for (const Entry& e : page.entries) {
    const BuiltinFunction& b = find_builtin(upper(e.key));
    // Number 0 is the result for a name that is no function. As with verbs, this is an error only
    // when the key has no lower-case letters.
    if (b.id_number() == 0) {
      if (e.key == upper(e.key)) fail(&e, page, "`" + e.key + "` is not a built-in function");
      continue;
    }
    documented.insert(b.id_number());
    Facts& f = facts[e.key];
    // A wrong count is recorded but does not leave the loop, which is why the type loop below is
    // bounded by both the entry's words and the table's types.
    if (e.params.size() != static_cast<std::size_t>(b.operands))
      fail(&e, page, "`" + e.key + "` takes " + std::to_string(b.operands) + " arguments, the entry names " +
                         std::to_string(e.params.size()));
    f.syntax.push_back(lower(e.key) + "(" + join(e.params, ", ") + ")");
    std::vector<std::string> types;
    for (std::size_t i = 0; i < e.params.size() && i < b.parameter_types.size(); ++i)
      types.push_back(e.params[i] + " (" + type_name(b.parameter_types[i]) + ")");
    f.notes.push_back((types.empty() ? std::string("No arguments") : "Arguments: " + join(types, ", ")) +
                      ". Result: a " + type_name(b.result_type) + ".");
    std::vector<std::string> others;
    // Other names are table rows with the same id and a different name; the row that was found is
    // left out of its own list.
    for (const BuiltinFunction& o : builtin_functions())
      if (o.id == b.id && o.name != b.name) others.push_back("`" + lower(o.name) + "`");
    if (!others.empty()) f.notes.push_back("Also written " + join(others, ", ") + ".");
  }
  for (const BuiltinFunction& b : builtin_functions()) {
    // The null function and the prefix signs are rows of the table that need no entry.
    if (b.id == Builtin::None || b.id == Builtin::PrefixPlus || b.id == Builtin::PrefixMinus) continue;
    if (!documented.count(b.id_number()))
      fail(nullptr, page, "the function `" + std::string(b.name) + "` has no entry");
  }
}

// --- text ---------------------------------------------------------------------------------

void text_facts(const Page& page, std::map<std::string, Facts>& facts, std::string& extra) {
  // Keys exactly as written, not lowered, so a primitive's name must match in case.
  std::set<std::string> keys;
  for (const Entry& e : page.entries) keys.insert(e.key);
  std::vector<std::string> not_built;
  for (const Typesetter::PrimitiveName& p : Typesetter::primitive_names()) {
    std::string cs = "\\" + std::string(p.name);
    // Primitives that are not built need no entry; they are gathered for the closing section of
    // the page instead.
    if (!p.implemented) {
      not_built.push_back("`" + cs + "`");
      continue;
    }
    // A primitive is covered when its name is a key, with or without the backslash, or when it
    // occurs in a `@@` line. One entry can thus describe a family of control sequences by listing
    // them in its syntax.
    bool named = keys.count(cs) > 0 || keys.count(std::string(p.name)) > 0;
    for (const Entry& e : page.entries)
      for (const std::string& s : e.syntax) named = named || s.find(cs) != std::string::npos;
    if (!named) fail(nullptr, page, "the primitive `" + cs + "` has no entry");
  }
  for (const Entry& e : page.entries) {
    Facts& f = facts[e.key];
    // The words are joined without blanks, since arguments follow a control sequence directly: the
    // key `\x` with the words `{a}` and `{b}` is shown as `\x{a}{b}`.
    f.syntax.push_back(e.key + (e.params.empty() ? "" : join(e.params, "")));
    for (const std::string& s : e.syntax) f.syntax.push_back(s);
  }
  extra = "## Known but not built\n\nThese control sequences are primitives of the typesetter "
          "that do nothing yet: each is reported with \"A valid VEL-TEX primitive which isn't "
          "implemented yet\" and its number, and the text goes on after it: " +
          join(not_built, ", ") + ".\n";
}

// --- free pages and word checks -----------------------------------------------------------

void free_facts(const Page& page, std::map<std::string, Facts>& facts) {
  // Here only the `@@` lines become syntax. The words after the key are not shown by this path, so
  // an entry without `@@` lines gets no syntax block from it.
  for (const Entry& e : page.entries) {
    Facts& f = facts[e.key];
    for (const std::string& s : e.syntax) f.syntax.push_back(s);
  }
}

// Every word must stand in the page (as a whole word, any case).
void check_words(const Page& page, const std::vector<std::string>& words, const std::string& what) {
  // The searched text is the introduction and, for each entry, its key, words, prose and `@@`
  // lines. Examples are left out, so a word that appears only in an example still counts as not
  // described. The blanks between the pieces keep their last and first words from running
  // together.
  std::string all = lower(page.intro);
  for (const Entry& e : page.entries) {
    all += " " + lower(e.key) + " " + lower(join(e.params, " ")) + " " + lower(e.body) + " " +
           lower(join(e.syntax, " "));
  }
  // The underscore belongs to a word, so `bar` is not found inside `bar_x`.
  auto is_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  // A set, so a word that the table lists twice is reported once.
  std::set<std::string> missing;
  for (const std::string& w : words) {
    std::string lw = lower(w);
    bool found = false;
    // Goes on past hits inside longer words. Looking for `bar` in `bars bar`, the hit at 0 fails
    // because an `s` follows; the hit at 5 has a blank before it and the end after it, so the word
    // is found.
    for (std::size_t at = all.find(lw); at != std::string::npos && !found; at = all.find(lw, at + 1)) {
      bool left = at == 0 || !is_word(all[at - 1]);
      bool right = at + lw.size() >= all.size() || !is_word(all[at + lw.size()]);
      found = left && right;
    }
    if (!found) missing.insert(lw);
  }
  for (const std::string& m : missing) fail(nullptr, page, "the " + what + " `" + m + "` is not described");
}

// --- writing ------------------------------------------------------------------------------

struct Built {
  Page page;
  // Keyed by the entry's key as written. build_all makes sure that an entry has a record here,
  // which the renderers rely on when they call `at`.
  std::map<std::string, Facts> facts;
  std::string extra;  // generated markdown after the entries
};

std::string colour_and_marker_tables() {
  std::string s = "## Colour names\n\nA colour operand is one of these names; a grey level "
                  "from 0 black to 1 white, as a number or an expression in brackets (`0.3`, "
                  "`(i/10)`); or a string variable that holds a name (`c$`). The names:\n\n";
  std::vector<std::string> names;
  for (const NamedColor& c : kColors) names.push_back("`" + lower(c.keyword) + "`");
  s += join(names, ", ") + ".\n\nThe `grid...`, `shade...` and `rshade...` names are hatching "
       "patterns; `clear` fills nothing.\n\n## Marker names\n\n";
  names.clear();
  for (const StandardMarker& m : kStandardMarkers) names.push_back("`" + lower(m.name) + "`");
  s += join(names, ", ") + ".\n";
  return s;
}

std::string first_sentence(const std::string& body) {
  std::string flat;
  // Line breaks become blanks first, so that a stop at the end of a line also ends the sentence
  // and the result fits in one table row.
  for (char c : body) {
    if (c == '\n') c = ' ';
    flat += c;
  }
  std::size_t end = flat.find(". ");  // a sentence ends at a stop before a blank
  std::string s = flat.substr(0, end == std::string::npos ? flat.size() : end + 1);
  // A long sentence is cut to 107 characters plus three dots, 110 in total.
  if (s.size() > 110) s = s.substr(0, 107) + "...";
  // A vertical bar would end the cell of the Markdown table this text goes into.
  std::replace(s.begin(), s.end(), '|', '/');
  return s;
}

// Verbs, sub-commands and functions are shown in lower case; on the other pages the key is printed
// as written.
std::string entry_heading(const Built& b, const Entry& e) {
  return b.page.name == "commands" || b.page.name == "set" || b.page.name == "functions"
             ? lower(e.key) : e.key;
}

std::string render_page(const Built& b) {
  const Page& page = b.page;
  std::ostringstream out;
  // Only the file name of the source is written, not its path, so the result does not depend on
  // how SRC was given. `check` compares whole texts and would otherwise report a difference.
  out << "<!-- Written by refgen from docs/reference/src/" << fs::path(page.source).filename().string()
      << " and the tables of the code; change those, then `make reference`. -->\n";
  out << "# " << page.title << "\n\n";
  if (!page.intro.empty()) out << page.intro << "\n\n";
  // A page with a single entry gets no table of entries.
  if (page.entries.size() > 1) {
    out << "| Entry | |\n|---|---|\n";
    for (const Entry& e : page.entries)
      out << "| [" << entry_heading(b, e) << "](#" << slug(e.key) << ") | " << first_sentence(e.body)
          << " |\n";
    out << "\n";
  }
  for (const Entry& e : page.entries) {
    const Facts& f = b.facts.at(e.key);
    out << "<a id=\"" << slug(e.key) << "\"></a>\n## " << entry_heading(b, e) << "\n\n";
    for (const std::string& s : f.syntax) out << "    " << s << "\n";
    if (!f.syntax.empty()) out << "\n";
    for (const std::string& n : f.notes) out << n << "\n";
    if (!f.notes.empty()) out << "\n";
    if (!e.body.empty()) out << e.body << "\n\n";
    if (!e.example.empty()) {
      // The link leads to the anchor that gallery() writes from the same example_id. The closing
      // fence follows the example's text directly, so that text has to end with a newline.
      out << "Example ([picture](../gallery.md#" << example_id(page, e) << ")):\n\n```\n"
          << e.example << "```\n\n";
      for (const DataFile& d : e.data) out << "with `" << d.name << "`:\n\n```\n" << d.text << "```\n\n";
    }
  }
  if (!b.extra.empty()) out << b.extra;
  std::string s = out.str();
  while (s.size() > 1 && s[s.size() - 1] == '\n' && s[s.size() - 2] == '\n') s.pop_back();
  return s;
}

// The list keeps the order of build_all, which sorts by source path and not by title.
std::string render_index(const std::vector<Built>& pages) {
  std::ostringstream out;
  out << "<!-- Written by refgen; change docs/reference/src/, then `make reference`. -->\n"
      << "# The KVEL reference\n\n"
      << "Every command, `set` sub-command, block, built-in function, text control sequence and "
         "graph word of the VEL language, with what it does, its defaults and limits and a small "
         "example. The [gallery](../gallery.md) shows the picture of every example beside its "
         "script. In kvel, F1 on a word of the script shows its entry.\n\n";
  for (const Built& b : pages)
    out << "- [" << b.page.title << "](" << b.page.name << ".md)"
        << (b.page.entries.empty() ? "" : " (" + std::to_string(b.page.entries.size()) + " entries)")
        << "\n";
  return out.str();
}

// Markdown to the help viewer's plain text: no backticks, links as their text, paragraphs
// wrapped, code and list lines kept.
std::vector<std::string> plain_lines(const std::string& markdown) {
  std::vector<std::string> lines;
  std::istringstream in(markdown);
  std::string line, paragraph;
  // Strips the markup of one line: backticks and double asterisks go, a single asterisk stays, a
  // tab becomes two blanks, and `[gallery](../gallery.md)` becomes `gallery`. It sees one line at
  // a time, so a link must not be split over two lines of the source.
  auto clean = [](std::string s) {
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '`') continue;
      if (s[i] == '*' && i + 1 < s.size() && s[i + 1] == '*') { ++i; continue; }
      if (s[i] == ']' && i + 1 < s.size() && s[i + 1] == '(') {
        std::size_t close = s.find(')', i);
        if (close != std::string::npos) { i = close; continue; }
      }
      if (s[i] == '[') continue;
      if (s[i] == '\t') { r += "  "; continue; }
      r += s[i];
    }
    return r;
  };
  // Wraps the gathered paragraph and empties it. With 70 characters on the line, a word of 5 still
  // fits (76) and a word of 6 starts a new line. A word wider than the limit gets a line to
  // itself. On an empty paragraph it adds nothing.
  auto flush = [&]() {
    std::istringstream words(paragraph);
    std::string word, current;
    while (words >> word) {
      if (!current.empty() && current.size() + 1 + word.size() > kHelpWidth) {
        lines.push_back(current);
        current.clear();
      }
      current += (current.empty() ? "" : " ") + word;
    }
    if (!current.empty()) lines.push_back(current);
    paragraph.clear();
  };
  bool code = false;
  while (std::getline(in, line)) {
    // The fence itself is dropped and switches code mode. Flushing first keeps the paragraph
    // before it in front of the code.
    if (line.rfind("```", 0) == 0) { flush(); code = !code; continue; }
    // Code, indented lines and table rows must keep their line breaks, so they bypass the
    // wrapping; the flush keeps them in order after the prose.
    if (code || line.rfind("    ", 0) == 0 || line.rfind("|", 0) == 0) {
      flush();
      lines.push_back(clean(code ? "  " + line : line));
      continue;
    }
    if (line.empty()) { flush(); continue; }
    // A list item starts a new paragraph, so items are not run together; the lines that continue
    // an item are wrapped with it.
    if (line.rfind("- ", 0) == 0) flush();
    paragraph += " " + clean(line);
  }
  flush();
  return lines;
}

// Cuts the line at the limit, its indent included. Wrapped prose is short enough; the cut matters
// for syntax, code and examples. The indent also leaves the first column to the topic headings.
void help_line(std::ostringstream& out, const std::string& text) {
  std::string line = "  " + text;
  if (line.size() > kHelpLineLimit) line = line.substr(0, kHelpLineLimit);
  out << line << "\n";
}

// The leading backslash is dropped, so `\alpha` is found under `alpha`, the way the index tells
// the reader to type it.
std::string help_subtopic(const std::string& key) {
  std::string k = lower(key);
  if (!k.empty() && k[0] == '\\') k.erase(0, 1);
  return k;
}

// Writes the index first and then the topics. A line `3 NAME` opens a topic and `4 NAME` a
// subtopic below it. Pages without a help topic are left out of both parts.
std::string render_help(const std::vector<Built>& pages) {
  std::ostringstream out;
  out << "3 index\n";
  help_line(out, "Topics of the help. In kvel, F1 on a word of the script shows its entry;");
  help_line(out, "F1 on a help page comes back to this index, Esc goes back to the script.");
  help_line(out, "At the end of the index, type a word (arc, set hei, sin, alpha) to see it.");
  help_line(out, "");
  for (const Built& b : pages) {
    if (b.page.help_topic.empty()) continue;
    help_line(out, b.page.title + " (topic " + b.page.help_topic + "):");
    std::string row;
    for (const Entry& e : b.page.entries) {
      std::string word = help_subtopic(e.key);
      // Two blanks separate the words, hence the +2; the limit is two less than the help width
      // because the row is indented by two more blanks.
      if (row.size() + word.size() + 2 > kHelpWidth - 2) { help_line(out, "  " + row); row.clear(); }
      row += (row.empty() ? "" : "  ") + word;
    }
    if (!row.empty()) help_line(out, "  " + row);
  }
  help_line(out, "Graph words (topics size, xaxis, xlabels, xtitle, data, dn, fill, bar, let)");
  help_line(out, "and the editor's keys (topic edt).");
  for (const Built& b : pages) {
    if (b.page.help_topic.empty()) continue;
    out << "3 " << b.page.help_topic << "\n";
    help_line(out, b.page.title + ".");
    for (const std::string& l : plain_lines(b.page.intro)) help_line(out, l);
    for (const Entry& e : b.page.entries) {
      // A set, since two spellings can become the same subtopic once they are lowered and lose
      // their backslash.
      std::set<std::string> names = {help_subtopic(e.key)};
      const Facts& f = b.facts.at(e.key);
      for (const std::string& n : f.notes)
        if (n.rfind("Also written ", 0) == 0) {
          // 13 is the length of `Also written `. The loop then takes the text between pairs of
          // backticks and continues after the closing one, so "`a`, `b`." yields a and b.
          std::string list = n.substr(13);
          for (std::size_t p = list.find('`'); p != std::string::npos; p = list.find('`', p + 1)) {
            std::size_t q = list.find('`', p + 1);
            names.insert(help_subtopic(list.substr(p + 1, q - p - 1)));
            p = q;
          }
        }
      // The entry is written in full under each of its names, so looking up another spelling shows
      // the same text and not a reference to it.
      for (const std::string& name : names) {
        out << "4 " << name << "\n";
        for (const std::string& s : f.syntax) help_line(out, "  " + s);
        for (const std::string& n : f.notes)
          for (const std::string& l : plain_lines(n)) help_line(out, l);
        for (const std::string& l : plain_lines(e.body)) help_line(out, l);
        if (!e.example.empty()) {
          help_line(out, "Example:");
          std::istringstream ex(e.example);
          std::string l;
          while (std::getline(ex, l)) help_line(out, "  " + l);
        }
      }
    }
  }
  return out.str();
}

std::vector<Built> build_all(const std::string& src) {
  std::vector<std::string> files;
  for (const auto& item : fs::directory_iterator(src))
    if (item.path().extension() == ".ref") files.push_back(item.path().string());
  // The order in which a directory is read is not specified. Sorting makes the index, the help and
  // the order of the messages the same on every run.
  std::sort(files.begin(), files.end());
  std::vector<Built> pages;
  for (const std::string& path : files) {
    Built b;
    std::string error;
    if (!read_page(path, b.page, error)) {
      // The page is skipped but the loop goes on, so the errors of the remaining sources are
      // reported in the same run.
      g_errors.push_back(error);
      continue;
    }
    // Compared in lower case, because anchors and example ids are lowered too and would collide
    // for keys that differ only in case.
    std::set<std::string> keys;
    for (const Entry& e : b.page.entries)
      if (!keys.insert(lower(e.key)).second) fail(&e, b.page, "a second entry `" + e.key + "`");
    // The page's name, not its file name, chooses the tables it is checked against. A page with
    // another name is a free page, though `graph` and `blocks` also have their words checked
    // further down.
    const std::string& n = b.page.name;
    if (n == "commands") {
      command_facts(b.page, b.facts);
      free_facts(b.page, b.facts);  // entries that are no verb (none expected) keep their syntax
      b.extra = colour_and_marker_tables();
    } else if (n == "set") {
      set_facts(b.page, b.facts);
    } else if (n == "functions") {
      function_facts(b.page, b.facts);
    } else if (n == "text") {
      text_facts(b.page, b.facts, b.extra);
    } else {
      free_facts(b.page, b.facts);
    }
    // Indexing the map creates an empty record where none exists, for instance for a plain heading
    // on a page of verbs. Without it, `facts.at` in the renderers would throw.
    for (const Entry& e : b.page.entries) b.facts[e.key];  // every entry has its facts
    if (n == "graph") {
      std::vector<std::string> words;
      // The sign `!` is left out, as it is not a word that check_words could look for between word
      // boundaries.
      for (const graph::Graph::TableWord& w : graph::Graph::table_words())
        if (w.word != "!") words.push_back(std::string(w.word));
      check_words(b.page, words, "graph word");
    }
    if (n == "blocks") {
      std::vector<std::string> words;
      for (const KeywordValue& k : kBeginKeywords) words.push_back(std::string(k.keyword));
      check_words(b.page, words, "begin keyword");
    }
    // `n` refers into `b`, so the move has to stay the last step.
    pages.push_back(std::move(b));
  }
  return pages;
}

// Maps file names to their contents. Both `pages` and `check` go through it, so what is compared
// is exactly what would be written.
std::map<std::string, std::string> page_texts(const std::vector<Built>& pages) {
  std::map<std::string, std::string> texts;
  for (const Built& b : pages) texts[b.page.name + ".md"] = render_page(b) ;
  texts["README.md"] = render_index(pages);
  return texts;
}

// A file that cannot be opened gives an empty text. For `pages` and `check` it then counts as
// different from the page; the help mode takes an empty text as a failure to read. Binary mode
// keeps the bytes unchanged for the comparison.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
bool write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// Prints what has gathered and gives the exit code: 0 for none, otherwise 1. The list is not
// emptied.
int report_errors() {
  for (const std::string& e : g_errors) std::fprintf(stderr, "refgen: %s\n", e.c_str());
  return g_errors.empty() ? 0 : 1;
}

std::string gallery(const std::vector<Built>& pages, const std::string& pictures) {
  std::ostringstream out;
  out << "<!-- Written by `make gallery` (refgen and velrun) from the reference's examples. -->\n"
      << "# The gallery\n\nEvery example of the [reference](reference/README.md), drawn by "
         "`velrun`, beside its script.\n\n";
  for (const Built& b : pages) {
    // A page without examples gets no heading in the gallery.
    bool any = false;
    for (const Entry& e : b.page.entries) any = any || !e.example.empty();
    if (!any) continue;
    out << "## " << b.page.title << "\n\n";
    for (const Entry& e : b.page.entries) {
      if (e.example.empty()) continue;
      std::string id = example_id(b.page, e);
      // The anchor is the target of the reference's picture links; the heading links back to the
      // entry, so the two documents lead to each other.
      out << "<a id=\"" << id << "\"></a>\n### [" << entry_heading(b, e) << "](reference/"
          << b.page.name << ".md#" << slug(e.key) << ")\n\n"
          << "![" << id << "](" << pictures << "/" << id << ".png)\n\n```\n" << e.example << "```\n\n";
    }
  }
  std::string s = out.str();
  while (s.size() > 1 && s[s.size() - 1] == '\n' && s[s.size() - 2] == '\n') s.pop_back();
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  // The three arguments common to the modes are required here; `help` and `gallery` test for their
  // fourth themselves. Exit code 2 stands for wrong usage or a file that fails, 1 for errors in
  // the sources or pages out of date.
  if (argc < 4) {
    std::fprintf(stderr, "usage: refgen pages|check|examples SRC OUT | help SRC IN OUT | "
                         "gallery SRC OUT.md PICTURES\n");
    return 2;
  }
  const std::string mode = argv[1], src = argv[2], out = argv[3];
  std::vector<Built> pages = build_all(src);
  // Must come before the modes: the renderers expect pages that passed the checks, and a faulty
  // source must not replace good output.
  if (report_errors()) return 1;
  if (mode == "pages" || mode == "check") {
    int stale = 0;
    for (const auto& [name, text] : page_texts(pages)) {
      std::string path = (fs::path(out) / name).string();
      if (mode == "pages") {
        // A page whose text is unchanged is not written, so its modification time stays and make
        // does not see it as new.
        if (read_file(path) != text && !write_file(path, text)) {
          std::fprintf(stderr, "refgen: cannot write %s\n", path.c_str());
          return 2;
        }
      } else if (read_file(path) != text) {
        std::fprintf(stderr, "refgen: %s is out of date (make reference writes it)\n", path.c_str());
        ++stale;
      }
    }
    if (mode == "check") {
      // Looks the other way round, for Markdown files in OUT that no page produces, such as one
      // left behind after its source was removed. `pages` does not delete them.
      for (const auto& item : fs::directory_iterator(out))
        if (item.path().extension() == ".md" && !page_texts(pages).count(item.path().filename().string())) {
          std::fprintf(stderr, "refgen: %s has no source\n", item.path().string().c_str());
          ++stale;
        }
    }
    return stale ? 1 : 0;
  }
  if (mode == "help" && argc == 5) {
    // In this mode the third argument is the help file to read; the result goes to the fourth.
    std::string text = read_file(out);
    if (text.empty()) {
      std::fprintf(stderr, "refgen: cannot read %s\n", out.c_str());
      return 2;
    }
    // The first topic heading must start on a line of its own.
    if (text.back() != '\n') text += '\n';
    return write_file(argv[4], text + render_help(pages)) ? 0 : 2;
  }
  if (mode == "examples") {
    fs::create_directories(out);
    std::string list;
    std::map<std::string, std::string> data;
    std::set<std::string> ids;
    for (const Built& b : pages)
      for (const Entry& e : b.page.entries) {
        if (e.example.empty()) continue;
        std::string id = example_id(b.page, e);
        // Two keys can differ and still give the same slug, as `a-b` and `a_b` do; their examples
        // would then share one file.
        if (!ids.insert(id).second) fail(&e, b.page, "a second example named " + id);
        write_file((fs::path(out) / (id + ".vel")).string(), e.example);
        list += id + "\n";
        for (const DataFile& d : e.data) {
          // The data files of all examples share one directory. Several examples may carry the
          // same file if its text is identical; emplace keeps the first text for the comparison.
          auto [it, fresh] = data.emplace(d.name, d.text);
          if (!fresh && it->second != d.text) fail(&e, b.page, "a second, different `" + d.name + "`");
          write_file((fs::path(out) / d.name).string(), d.text);
        }
      }
    write_file((fs::path(out) / "examples.list").string(), list);
    // Name clashes are found while the files are being written, so a run that ends with 1 here has
    // already put files into OUT.
    return report_errors();
  }
  if (mode == "gallery" && argc == 5) return write_file(out, gallery(pages, argv[4])) ? 0 : 2;
  std::fprintf(stderr, "refgen: unknown mode %s\n", mode.c_str());
  return 2;
}
