#pragma once

#include <QString>

// What repeating a statement does when its answer was lost and it may or may not have run.
enum class StatementKind {
    Read,             // select, show, set of the session, begin/commit...: repeat freely
    AbsoluteUpdate,   // update that assigns plain values: running it twice leaves the same row
    Delete,           // repeat; finding nothing then means the first run did it
    Insert,           // guarded by a token written in the same transaction
    Schema,           // create ... if not exists, drop ... if exists: repeat freely
    Unknown,          // anything else (x = x + 1, insert ... select ...): never repeated
};

// The kind of one statement of text, by its leading keyword and, for an update, by whether
// every value it assigns is a literal (a number, a quoted text, NULL, a date-time literal).
StatementKind statementKind(const QString &sql);

// Whether `sql` holds more than one statement (a ';' outside quotes and comments, followed by
// more than blanks).
bool holdsSeveralStatements(const QString &sql);
