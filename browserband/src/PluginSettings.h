// The band's registry key (QV_PLUGIN_KEY under HKEY_CURRENT_USER) and its
// readers and writers. Every value is read with its own open and close of
// the key at the moment it is needed; the key is never created here (the
// combo box creates it when it loads the dial history).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "win32/registry.h"

inline constexpr char QV_PLUGIN_KEY[] = "SOFTWARE\\Tessaroval\\Zentrimax Plugin";

// Option values of the key.
inline constexpr char kMaxHistoryCountValue[] = "MaxHistoryCount";
inline constexpr char kEnableLinkingValue[] = "EnableLinking";
inline constexpr char kShowUnderlineValue[] = "ShowUnderline";
inline constexpr char kLinkColorValue[] = "LinkColor";
inline constexpr char kWarnBeforeDialValue[] = "WarnBeforeDial";
inline constexpr char kEnableHttpProtValue[] = "EnableHttpProt";

// A REG_DWORD of the key; nothing when the key or the value is missing or of another type.
std::optional<DWORD> ReadPluginDword(const char* name);
// A REG_SZ of the key read into a buffer of `buffer_bytes` (its NUL
// included); nothing when missing, of another type or longer than fits.
std::optional<std::string> ReadPluginString(const char* name, std::size_t buffer_bytes);

// Writers of plug-in values: a name of the writer's kind only (numbers:
// EnableLinking, EnableHttpProt, ShowUnderline, WarnBeforeDial,
// MaxHistoryCount; texts: LinkColor, AuthCode, ModPhone1, ModPhone1Ext), into
// the existing key only; AuthCode is stored protected for the current user
// (REG_BINARY), straight from the caller's text (a PIN is never copied). The
// registry's result (ERROR_INVALID_PARAMETER for a name of another kind).
LONG WritePluginDword(const char* name, DWORD value);
LONG WritePluginString(const char* name, std::string_view text);

// A REG_SZ of QV_SETTINGS_KEY under HKEY_LOCAL_MACHINE, read into a buffer
// of `buffer_bytes`; empty when missing or too long.
std::string ReadMachineSetting(const char* name, std::size_t buffer_bytes);
