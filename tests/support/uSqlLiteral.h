#pragma once

#include <QString>
#include <QStringList>

// SQL string literals for the fixture statements of tests and benchmarks. The program itself binds every value.

// value as an SQL string literal: single quotes, inner single quotes doubled.
QString QuotedStr(const QString& value);
// A parenthesised list of SQL string literals for "in": ('已启用','已禁用').
QString QuotedList(const QStringList& values);
