/*
 * Wraps boost::regex behind numbered options: options 0-12 are single syntax flags, and options
 * 13-21 are presets that name a grammar and imply a set of flags. SetOption keeps the preset and
 * the flags consistent with each other. SetOption and a changed pattern clear the compiled mark,
 * so Compile builds the expression again only after such a change. Compile runs under a
 * process-wide mutex and loads the message catalogue when its name differs from the one loaded
 * last. Run searches a copy of the text with regex_grep and hands each match to the callback,
 * along with its sub-matches, prefix, suffix, 1-based line number and line start offset.
 */
#include "RegexMatcher.h"

#include <boost/regex.hpp>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <locale>
#include <map>
#include <mutex>
#include <stdexcept>

namespace {

// Option numbers in this range are presets; lower numbers are single flags.
constexpr int kFirstPreset = 13;
constexpr int kLastPreset = 21;
constexpr int kBasic = 13, kExtended = 14, kNormal = 15, kEmacs = 16, kAwk = 17, kGrep = 18, kEgrep = 19,
              kSed = 20, kPerl = 21;
// Always part of SyntaxFlags, whatever options are set.
constexpr unsigned kUseExcept = 0x400;

// Syntax flag value of options 0-12.
constexpr std::array<unsigned, 13> kFlagValue = {0x1,  0x2,   0x4,   0x8,    0x10,   0x20,  0x40,
                                                 0x80, 0x100, 0x200, 0x1000, 0x2000, 0x4000};
// Match flag value of match options 0-11 (12, partial matches, is added only where allowed).
constexpr std::array<unsigned, 13> kMatchValue = {0,    0x1,  0x2,   0x4,   0x8,    0x10,  0x20,
                                                  0x40, 0x80, 0x400, 0x800, 0x1000, 0x2000};

// The single flags a preset implies, and the syntax value it contributes to SyntaxFlags.
struct Preset {
  std::vector<int> flags;
  unsigned value;
};

// Basic and Sed have identical entries, and so do Normal and Perl; these are the pairs that Twin
// links.
const std::map<int, Preset>& Presets() {
  static const std::map<int, Preset> presets = {
      {kBasic, {{1, 2, 3, 6, 7, 8}, 0x1CE}}, {kExtended, {{1, 2, 8}, 0x106}},
      {kNormal, {{0, 1, 2, 8, 12}, 0x4107}}, {kEmacs, {{6, 7, 8, 9}, 0x3C0}},
      {kAwk, {{0, 1, 2, 8}, 0x107}},         {kGrep, {{1, 2, 3, 4, 6, 7, 8}, 0x1DE}},
      {kEgrep, {{1, 2, 4, 8}, 0x116}},       {kSed, {{1, 2, 3, 6, 7, 8}, 0x1CE}},
      {kPerl, {{0, 1, 2, 8, 12}, 0x4107}},
  };
  return presets;
}

bool IsPreset(int option) { return option >= kFirstPreset && option <= kLastPreset; }

// The other member of a pair of identical presets, or -1 for a preset with no twin.
int Twin(int preset) {
  switch (preset) {
    case kBasic:
      return kSed;
    case kSed:
      return kBasic;
    case kNormal:
      return kPerl;
    case kPerl:
      return kNormal;
    default:
      return -1;
  }
}

// The compilation of the locale engine is serialised across all matchers: the
// traits' message catalogue and the last catalogue name are process-wide.
std::mutex g_locale_engine_lock;
std::string g_last_locale_catalogue;
constexpr const char* kCatalogueError = "Unable to open the Locale DLL ";

// A catalogue is a message file read as data, named by an absolute path; a
// relative name or a missing file gives none (the library's own texts).
std::string LookupCatalogue(const std::string& base) {
  // For a base such as /x/msgs with LANG de_DE.UTF-8, the candidates are /x/msgs.deD, /x/msgs.de
  // and /x/msgs.mo, and the first one that exists as a regular file is used; a leaf name that
  // already has a dot is tried as it is.
  if (base.empty() || base.front() != '/') return {};
  std::vector<std::string> candidates;
  std::string leaf = std::filesystem::path(base).filename().string();
  if (leaf.find('.') != std::string::npos) {
    candidates.push_back(base);
  } else {
    const char* lang = std::getenv("LANG");
    std::string l = lang ? lang : "";
    if (l.size() >= 2) {
      if (l.size() >= 4 && l[2] == '_') candidates.push_back(base + "." + l.substr(0, 2) + l.substr(3, 1));
      candidates.push_back(base + "." + l.substr(0, 2));
    }
    candidates.push_back(base + ".mo");
  }
  for (const std::string& candidate : candidates) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

}  // namespace

struct EngineStatus {
  bool compiled = false;
  int code = 0;
  std::string message;
};

class CRegexMatcherImpl {
 public:
  explicit CRegexMatcherImpl(CRegexMatcher* owner) : owner_(owner) {}

  void SetOption(int option);
  int Compile();
  int Run();
  unsigned SyntaxFlags() const;
  boost::regex::flag_type LibraryFlags() const;
  bool Has(int option) const { return options_.count(option) != 0; }
  void ClearMarks() { status_.compiled = false; }

  CRegexMatcher* owner_;
  // The defaults are exactly the Normal preset and its flags.
  std::set<int> options_{0, 1, 2, 8, 12, kNormal};
  std::set<int> match_options_{0};
  std::locale locale_;
  std::string pattern_;
  std::string text_;
  std::string catalogue_;  // the catalogue's base name; none unless set
  // When set, forces the next Compile to load the catalogue even if its name has not changed.
  bool reload_ = false;
  EngineStatus status_;
  int compilations_ = 0;
  // The locale engine: the traits of the C++ locale.
  boost::basic_regex<char, boost::cpp_regex_traits<char>> expression_;
  MatchCallback callback_;
};

void CRegexMatcherImpl::SetOption(int option) {
  // Setting an option that is already present changes nothing and keeps the compiled expression.
  if (Has(option)) return;
  ClearMarks();
  // When switching presets, for example from Normal {0,1,2,8,12} to Extended {1,2,8}, the new
  // preset's flags are added, flags 0 and 12 (used only by Normal) are removed, and Normal itself
  // is erased. A flag the old preset shares with the new one stays.
  if (IsPreset(option)) {
    int previous = -1;
    for (int p = kFirstPreset; p <= kLastPreset; ++p) {
      if (Has(p)) previous = p;
    }
    const Preset& preset = Presets().at(option);
    options_.insert(option);
    options_.insert(preset.flags.begin(), preset.flags.end());
    if (previous >= 0) {
      for (int flag : Presets().at(previous).flags) {
        if (std::find(preset.flags.begin(), preset.flags.end(), flag) == preset.flags.end())
          options_.erase(flag);
      }
      options_.erase(previous);
    }
    // Twin returns -1 for a preset with no twin, and erasing -1 changes nothing.
    options_.erase(Twin(option));
    return;
  }
  options_.insert(option);
  auto all = [this](std::initializer_list<int> flags) {
    for (int f : flags) {
      if (!Has(f)) return false;
    }
    return true;
  };
  int derived = -1;
  // The first combination that holds decides the preset. For example, {0,1,2,8} plus 12 gives
  // Normal; {0,1,2,8} without 12 gives Awk.
  if (all({1, 2, 8}) && all({0, 12})) {
    derived = kNormal;
  } else if (all({1, 2, 8}) && all({3, 6, 7})) {
    derived = Has(4) ? kGrep : kBasic;
  } else if (all({1, 2, 8}) && Has(0)) {
    derived = kAwk;
  } else if (all({1, 2, 8}) && !Has(4)) {
    derived = kExtended;
  } else if (all({1, 2, 8})) {
    derived = kEgrep;
  } else if (all({6, 7, 8, 9})) {
    derived = kEmacs;
  } else {
    // No combination holds, so the presets stay as they were.
    return;
  }
  // A twin already chosen is kept rather than replaced by its partner, since both imply the same
  // flags.
  if (derived == kNormal && Has(kPerl)) derived = kPerl;
  if (derived == kBasic && Has(kSed)) derived = kSed;
  for (int p = kFirstPreset; p <= kLastPreset; ++p) {
    if (p != derived) options_.erase(p);
  }
  options_.insert(derived);
}

// With the defaults, the flags give 0x4107, the Normal preset adds the same 0x4107, and kUseExcept
// adds 0x400, for a total of 0x4507. Only the lowest-numbered preset that is set contributes.
unsigned CRegexMatcherImpl::SyntaxFlags() const {
  unsigned flags = kUseExcept;
  for (int option = 0; option < static_cast<int>(kFlagValue.size()); ++option) {
    if (Has(option)) flags |= kFlagValue[option];
  }
  for (int p = kFirstPreset; p <= kLastPreset; ++p) {
    if (Has(p)) {
      flags |= Presets().at(p).value;
      break;
    }
  }
  return flags;
}

// The options in the terms of the library this is built with: the preset
// picks the grammar, the single flags switch its features on or off.
boost::regex::flag_type CRegexMatcherImpl::LibraryFlags() const {
  namespace rc = boost::regex_constants;
  boost::regex::flag_type flags = rc::perl;
  // The lowest-numbered preset that is set picks the grammar; Normal and Perl, like having no
  // preset, both give perl.
  for (int p = kFirstPreset; p <= kLastPreset; ++p) {
    if (!Has(p)) continue;
    switch (p) {
      case kBasic:
        flags = rc::basic;
        break;
      case kExtended:
        flags = rc::extended;
        break;
      case kEmacs:
        flags = rc::emacs;
        break;
      case kAwk:
        flags = rc::awk;
        break;
      case kGrep:
        flags = rc::grep;
        break;
      case kEgrep:
        flags = rc::egrep;
        break;
      case kSed:
        flags = rc::sed;
        break;
      default:
        flags = rc::perl;
        break;
    }
    break;
  }
  // With option 0, escapes work inside bracket lists; without it, they are turned off.
  flags =
      Has(0) ? (flags & ~boost::regbase::no_escape_in_lists) : (flags | boost::regbase::no_escape_in_lists);
  if (!Has(1)) flags |= boost::regbase::no_char_classes;
  if (!Has(2)) flags |= boost::regbase::no_intervals;
  if (Has(4)) flags |= boost::regbase::newline_alt;
  if (Has(5)) flags |= boost::regbase::bk_plus_qm;
  if (!Has(8)) flags |= boost::regbase::no_bk_refs;
  if (Has(9)) flags |= boost::regbase::bk_vbar;
  if (Has(10)) flags |= rc::literal;
  if (Has(11)) flags |= rc::icase;
  // Option 12 turns collation off; without it, ranges in bracket lists are collated.
  flags = Has(12) ? (flags & ~rc::collate) : (flags | rc::collate);
  return flags;
}

// Library error numbers as the component reports them: 15 (too big) is 18,
// and every number past the listed ones is 19.
int CompileResultOf(int library_error) {
  if (library_error == 15) return 18;
  if (library_error >= 18) return 19;
  return library_error;
}

int CRegexMatcherImpl::Compile() {
  // Until the mark is cleared, the stored result, including a failure, is returned without
  // compiling again.
  if (status_.compiled) return CompileResultOf(status_.code);
  // An empty pattern gives 1 and leaves the mark unset, so the next call checks again.
  if (pattern_.empty()) return 1;
  std::lock_guard<std::mutex> lock(g_locale_engine_lock);
  int code = 0;
  std::string message;
  bool compile = true;
  // The catalogue is process-wide, so it is reloaded when this matcher's name differs from the one
  // any matcher loaded last. The name is recorded before loading, so a failed load is not retried
  // for the same name unless reload_ is set.
  if (reload_ || catalogue_ != g_last_locale_catalogue) {
    reload_ = false;
    std::string file = LookupCatalogue(catalogue_);
    g_last_locale_catalogue = catalogue_;
    try {
      boost::cpp_regex_traits<char>::catalog_name(file);
      expression_.imbue(locale_);
    } catch (const std::runtime_error&) {
      // Code 20 is reported as 19 by CompileResultOf.
      code = 20;
      message = std::string(kCatalogueError) + file + ".";
      // After a catalogue failure the pattern is not assigned, but the status below still records
      // the failure as compiled.
      compile = false;
    }
  }
  if (compile) {
    ++compilations_;
    // The pattern ends at its first NUL character.
    const char* begin = pattern_.c_str();
    try {
      expression_.assign(begin, begin + std::strlen(begin), LibraryFlags());
    } catch (const boost::regex_error& error) {
      code = static_cast<int>(error.code());
      message = error.what();
    } catch (const std::runtime_error&) {
      code = 20;
      message = std::string(kCatalogueError) + LookupCatalogue(catalogue_) + ".";
    }
  }
  // Failures are cached too, so Compile keeps returning the same code until SetOption or
  // SetPattern clears the mark.
  status_.compiled = true;
  status_.code = code;
  status_.message = message;
  return CompileResultOf(code);
}

int CRegexMatcherImpl::Run() {
  // An empty text returns 0 without compiling.
  if (text_.empty()) return 0;
  // A failed compile also returns 0, the same as finding no matches.
  if (Compile() != 0) return 0;
  boost::match_flag_type flags = boost::match_default;
  for (int option = 1; option < static_cast<int>(kMatchValue.size()); ++option) {
    if (match_options_.count(option)) flags |= static_cast<boost::match_flag_type>(kMatchValue[option]);
  }
  // The search works on a copy, so a callback may give the component a new text.
  const std::string copy = text_;
  const char* base = copy.data();
  // Lines are counted as the search moves on, so a long text stays one pass.
  const char* counted = base;
  unsigned line = 1;
  const char* line_start = base;
  // The callback is copied, so a callback that installs a new one does not change this run.
  MatchCallback callback = callback_;
  std::vector<RegexSubMatch> entries;
  auto entry = [base](const boost::sub_match<const char*>& m) {
    return m.matched ? RegexSubMatch{std::string_view(m.first, static_cast<size_t>(m.second - m.first)),
                                     static_cast<int>(m.first - base)}
                     : RegexSubMatch{};
  };
  auto predicate = [&](const boost::match_results<const char*>& match) {
    const char* at = match[0].first;
    for (; counted < at; ++counted) {
      if (*counted == '\n') {
        ++line;
        line_start = counted + 1;
      }
    }
    bool keep_going = true;
    if (callback) {
      entries.clear();
      // The entries are every group, entry 0 being the whole match, followed by the prefix and
      // then the suffix.
      for (size_t i = 0; i < match.size(); ++i) entries.push_back(entry(match[i]));
      entries.push_back(entry(match.prefix()));
      entries.push_back(entry(match.suffix()));
      callback(owner_, entries, line, static_cast<int>(line_start - base), &keep_going);
    }
    // Returning false stops regex_grep after this match.
    return keep_going;
  };
  // The number of matches regex_grep found, counting the one at which the callback stopped it.
  return static_cast<int>(boost::regex_grep(predicate, base, base + copy.size(), expression_, flags));
}

// The implementation keeps this pointer so that it can pass it to the callback.
CRegexMatcher::CRegexMatcher() : impl_(std::make_unique<CRegexMatcherImpl>(this)) {}
CRegexMatcher::~CRegexMatcher() = default;

void CRegexMatcher::SetOption(int option) { impl_->SetOption(option); }

void CRegexMatcher::SetPattern(const std::string& pattern) {
  // Setting the same pattern again keeps the compiled expression.
  if (pattern == impl_->pattern_) return;
  impl_->pattern_ = pattern;
  impl_->ClearMarks();
}

// A new text does not clear the compiled expression; Run searches it with the current pattern.
void CRegexMatcher::SetText(const std::string& text) { impl_->text_ = text; }
void CRegexMatcher::SetMatchCallback(MatchCallback callback) { impl_->callback_ = std::move(callback); }
int CRegexMatcher::Compile() { return impl_->Compile(); }
int CRegexMatcher::Run() { return impl_->Run(); }
bool CRegexMatcher::HasOption(int option) const { return impl_->Has(option); }
int CRegexMatcher::Compilations() const { return impl_->compilations_; }
bool CRegexMatcher::HasMatchOption(int option) const { return impl_->match_options_.count(option) != 0; }
const std::set<int>& CRegexMatcher::Options() const { return impl_->options_; }
unsigned CRegexMatcher::SyntaxFlags() const { return impl_->SyntaxFlags(); }
// The last compile's error text, which is empty after a successful compile.
std::string CRegexMatcher::ErrorText() const { return impl_->status_.message; }
