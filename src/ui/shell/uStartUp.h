#pragma once

class EVelmoraError;
class QString;

// Readies the data before the window opens anything. On a new account,
// where the whole Velmora folder is missing, creates the folder tree and
// both databases as `velmora-cli init` does, so that the desktop menu's
// entry opens a window ready for a first feed. Otherwise a missing data
// folder or main database is never created here (it may lie on a drive
// not mounted yet): raises naming it and how to create it.
void PrepareDataFiles();

// What a failed start tells the user: the error, and for a database that
// cannot be read, the way out.
QString StartUpFailureMessage(const EVelmoraError& error);
