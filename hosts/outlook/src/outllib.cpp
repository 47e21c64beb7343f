// The stand-in Outlook's "outllib.dll": only its version note matters (the
// build stamps it); the library exports nothing.
namespace {
[[maybe_unused]] const int kOutlookLibrary = 0;
}  // namespace
