// The script's quoting, its errors and its dump.
#include "host_fixture.h"

namespace {

using kt::outlookhost::Quote;
using kt::outlookhost::SplitArguments;

// Each text is quoted twice on one line, once after a Field= prefix and once bare, so splitting
// must strip the quotes inside a key=value word as well as around a whole word.
TEST(OutlookScriptText, QuotedTextSplitsBackToWhatWasQuoted) {
  // The set covers the empty string, embedded quotes and backslashes, CR, LF and tab, control
  // bytes and a multi-byte UTF-8 sequence; the empty case checks that a quoted empty value still
  // yields its own argument.
  for (std::string text :
       {std::string(""), std::string("plain"), std::string("a \"b\" \\c"), std::string("line\r\nnext\ttab"),
        std::string("\x01\x7F end"), std::string("caf\xC3\xA9")}) {
    std::vector<std::string> args;
    ASSERT_TRUE(SplitArguments("cmd Field=" + Quote(text) + " " + Quote(text), &args)) << text;
    // Three arguments: "cmd", the Field= word, then the bare value.
    ASSERT_EQ(3u, args.size());
    EXPECT_EQ("Field=" + text, args[1]);
    EXPECT_EQ(text, args[2]);
  }
  std::vector<std::string> args;
  // Each of these must be refused: an unclosed quote, an unknown escape, and a \x escape with a
  // single digit before the closing quote.
  for (const char* bad : {"a \"open", "a \"\\q\"", "a \"\\x4\""})
    EXPECT_FALSE(SplitArguments(bad, &args)) << bad;
}

// A state dump is taken first so the test can show afterwards that no rejected line changed
// anything.
TEST_F(OutlookHostTest, BadCommandsAnswerAnErrorAndChangeNothing) {
  const std::string before = kt::outlookhost::DumpState(*state_);
  for (const char* line :
       {"frobnicate", "add-contact Nickname=x", "add-contact Subject=x",
        "add-item IPM.Activity Start=yesterday", "add-item IPM.Activity Duration=5m",
        "add-contact folder=Nowhere", "select 00000000AB", "open", "explorer folder Nowhere", "webview maybe",
        "add-contact FullName=\"open",
        // windows, bars, boxes and add-ins
        "explorer new Nowhere", "explorer close 99", "explorer activate x", "explorer sideways",
        "inspector activate 1", "read", "save", "send", "reply", "forward 1", "read 0", "new-mail Nickname=x",
        "open 00000000AB wordmail", "click 99 Bar 1", "click 1 Bar", "dump-bars 99",
        "answer Tessaroval text ok", "dialog Options click 1", "unload Some.Addin"}) {
    std::string out;
    // A bad line still returns kContinue, so a script goes on after an error.
    EXPECT_EQ(kt::outlookhost::ScriptOutcome::kContinue, kt::outlookhost::RunScriptLine(*state_, line, &out));
    // find returning 0 means the output begins with "error: ".
    EXPECT_EQ(0u, out.find("error: ")) << line << " -> " << out;
  }
  std::string out;
  // The message is checked whole because the answer to closing with no inspector open is fixed
  // text.
  kt::outlookhost::RunScriptLine(*state_, "close-inspector", &out);
  EXPECT_EQ("error: no inspector\n", out);
  EXPECT_EQ(before, kt::outlookhost::DumpState(*state_));
}

TEST_F(OutlookHostTest, DumpListsFoldersItemsExplorerAndInspector) {
  // The value holds escaped quotes, and the dump must write them back escaped.
  const std::string id = Script("add-contact FullName=\"Jo \\\"JJ\\\" Smith\" BusinessTelephoneNumber=555");
  Script("select " + id);
  Script("open " + id);
  const std::string dump = Script("dump") + "\n";
  const std::string store = state_->store().StoreId();
  // The dump starts with the store line, followed directly by the first folder.
  EXPECT_EQ(0u, dump.find("store " + store + "\nfolder ")) << dump;
  // Folders give their kind and webview setting, items are indented two spaces under their folder
  // and their fields four.
  EXPECT_NE(std::string::npos, dump.find("\"Contacts\" kind=10 webview=off\n  item " + id +
                                         " \"IPM.Contact\"\n    FullName \"Jo \\\"JJ\\\" Smith\"\n"
                                         "    BusinessTelephoneNumber \"555\"\n"))
      << dump;
  EXPECT_NE(std::string::npos, dump.find("\"Sent Items\" kind=5 webview=off\n")) << dump;
  EXPECT_NE(std::string::npos, dump.find("explorer 1 folder=\"Contacts\" selection=" + id + " active\n"))
      << dump;
  // The window from "open" is numbered 2, after explorer 1, and is the active one.
  EXPECT_NE(std::string::npos, dump.find("inspector 2 item=" + id + " \"IPM.Contact\" active\n")) << dump;
  std::string out;
  EXPECT_EQ(kt::outlookhost::ScriptOutcome::kWait, kt::outlookhost::RunScriptLine(*state_, "wait", &out));
  EXPECT_EQ(kt::outlookhost::ScriptOutcome::kQuit, kt::outlookhost::RunScriptLine(*state_, "quit", &out));
  EXPECT_EQ(kt::outlookhost::ScriptOutcome::kContinue,
            kt::outlookhost::RunScriptLine(*state_, "# note", &out));
}

}  // namespace
