#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

class Database;
class OrderCommands;
class OrderEditorController;
class ScriptedApp;

// A manager's everyday work on property 42, run through the program's own code: ADD and the
// editor's SAVE, extras added, priced and removed, edits, REMOVE, the settings' Save (property
// row, room, new extra, mail settings) and rows for the error log. Every round does the same
// work for the same round number, so two runs of the same rounds leave the same rows, whatever
// the order ids came out as.
class OrderWork
{
public:
    static constexpr int kHotel = 42;

    // The property, two rooms and two extras, written before the program starts.
    static void prepare(Database &admin);

    explicit OrderWork(ScriptedApp &app);
    ~OrderWork();

    void round(int n);

    // Every row of the property (and every error row) as a line of text, ids replaced by what
    // they name (an order by its guest, a room or extra by its title), sorted.
    static QStringList picture(Database &db);
    // The same rounds done without faults on a fresh database: its picture and the messages shown.
    struct Reference
    {
        QStringList picture;
        QStringList messages;
    };
    static Reference reference(int rounds, const QDateTime &now);
    // The lines of `actual` that `expected` lacks ("+") and the other way round ("-").
    static QStringList difference(const QStringList &expected, const QStringList &actual);

private:
    void act(const char *what, const std::function<void()> &action);
    bool moveTo(const QString &guest);
    void openList();

    ScriptedApp &m_app;
    std::unique_ptr<OrderCommands> m_commands;
    std::unique_ptr<OrderEditorController> m_editor;
    QDate m_firstDay{2015, 9, 1};
};
