#pragma once
// The end of the program asked for by the system: SIGTERM (shutdown, kill) and SIGHUP (the
// session that started the program ended).

// Installs the handling. Called before the first database connection: the database client
// installs its own SIGTERM handler when it first connects, which, with no handler of the
// program's there, shuts the database engine down under the program (every later statement
// fails with a dead handle) while the process lives on.
//
// On a signal: from then on every question is answered "no" and every dialog is refused, so
// nothing waits for a user who is gone; the dialogs open are refused; then the main window's
// end without questions runs (cards with unsaved changes are closed without saving, the
// connections are closed, the message loop ends). Before the main window is shown, the start
// ends by itself: its login is refused.
void InstalarFinPorSenales();
