#pragma once

// The character set of the process, made UTF-8 whatever the environment says.
//
// File names of account sets are Chinese, and the Firebird client converts a database's file name
// from the character set of the locale named by the environment (it reads LANG, LC_CTYPE and
// LC_ALL itself, not the locale the process has switched to). Under cron, ssh, systemd or a kiosk
// session the environment often names no locale or "C", whose ASCII cannot hold those names, and
// no account set could be opened. Called first in main(), before any application object and any
// other thread exists: it keeps a UTF-8 locale as it is, and otherwise points the character type
// (only that: messages, numbers and dates are left alone) at the same locale's UTF-8 form or at
// C.UTF-8, in the environment too, so the Firebird client and every program started from here
// see it.
namespace ProcessLocale {

// True when the character type of the process is UTF-8 afterwards.
bool ensureUtf8();

// True when the locale that the environment names for the character type uses UTF-8.
bool environmentIsUtf8();

} // namespace ProcessLocale
