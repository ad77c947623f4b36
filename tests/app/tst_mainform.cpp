/*
 * Drives the real main window through the TestApp fixture and checks what a user would see and
 * touch: the login look, the look after login, page buttons, dragging, icons, accessible names and
 * message boxes. A test builds its own TestApp where it needs a window, so no state passes from
 * one test to the next. Child widgets are found by object name, which makes those names part of
 * the contract with the form. The last test needs no main window and works on WidgetDialogs
 * directly.
 */
#include "data/AppContext.h"
#include "tests/support/TestApp.h"
#include "ui/FlatButton.h"
#include "ui/PictureButton.h"
#include "ui/WidgetDialogs.h"

#include <QAccessible>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

// The main window as a frame: its look before and after login, navigation, moving, icons.
class tst_MainForm : public QObject
{
    Q_OBJECT

    static FlatButton *button(TestApp &app, const char *name)
    {
        // The lookup matches both object name and class, so a renamed button or one of another
        // type gives null and stops at the assertion, not in a later call.
        auto *b = app.window->findChild<FlatButton *>(QLatin1String(name));
        Q_ASSERT(b);
        return b;
    }

private Q_SLOTS:
    void startsOnTheLoginPage()
    {
        // The date is fixed because the two date fields checked below are derived from it.
        TestApp app(QDate(2015, 8, 10));
        TMainForm &w = *app.window;
        QCOMPARE(w.windowTitle(), QStringLiteral("VELMORDESK"));
        QCOMPARE(w.size(), QSize(1366, 768));
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(w.font().family(), QStringLiteral("Open Sans"));
        QCOMPARE(w.font().pixelSize(), 13);
        QCOMPARE(w.activePage(), int(TMainForm::LoginPage));
        // The window has not been shown yet, so isVisible() would be false for every child;
        // isHidden() tells which ones were hidden on purpose.
        QVERIFY(w.toolbarBand()->isHidden());
        QVERIFY(!w.toolbarBand()->isEnabled());
        for (const char *name : {"cxButton50", "cxButton52", "cxButton53", "cxButton54", "cxButton71", "Logo"})
            QVERIFY2(w.findChild<QWidget *>(QLatin1String(name))->isHidden(), name);
        QVERIFY(!w.findChild<QWidget *>(QStringLiteral("HeaderPicture"))->isHidden());
        QCOMPARE(w.findChild<QWidget *>(QStringLiteral("SiteIcon"))->property("look").toInt(), 1);
        // The range starts one month before the given day: 2015-08-10 gives 2015-07-10 to
        // 2015-08-10.
        QCOMPARE(w.findChild<QDateEdit *>(QStringLiteral("DateTimePicker1"))->date(), QDate(2015, 7, 10));
        QCOMPARE(w.findChild<QDateEdit *>(QStringLiteral("DateTimePicker2"))->date(), QDate(2015, 8, 10));
        QCOMPARE(w.passwordEdit()->echoMode(), QLineEdit::Password);
    }

    void loggedInLookAndPageButtons()
    {
        TestApp app;
        TMainForm &w = *app.window;
        // Switches the look directly, with no user name or password entered first.
        w.showLoggedInLook();
        QCOMPARE(w.activePage(), int(TMainForm::OrdersPage));
        QVERIFY(!w.toolbarBand()->isHidden() && w.toolbarBand()->isEnabled());
        QVERIFY(w.findChild<QWidget *>(QStringLiteral("HeaderPicture"))->isHidden());
        QCOMPARE(w.findChild<QWidget *>(QStringLiteral("SiteIcon"))->property("look").toInt(), 2);
        // Dark teal marks the button of the page in view; orange is the colour of the rest.
        QCOMPARE(button(app, "cxButton50")->idleColor(), Colors::darkTeal);

        button(app, "cxButton54")->click();
        QCOMPARE(w.activePage(), int(TMainForm::SettingsPage));
        QCOMPARE(button(app, "cxButton54")->idleColor(), Colors::darkTeal);
        for (const char *other : {"cxButton50", "cxButton52", "cxButton53"})
            QCOMPARE(button(app, other)->idleColor(), Colors::orange);

        // SYNC neither switches the page nor marks itself.
        button(app, "cxButton71")->click();
        QCOMPARE(w.activePage(), int(TMainForm::SettingsPage));
        QCOMPARE(button(app, "cxButton54")->idleColor(), Colors::darkTeal);
        QCOMPARE(button(app, "cxButton71")->idleColor(), Colors::orange);

        const FlatButton *nav = button(app, "cxButton52");
        QCOMPARE(nav->geometry(), QRect(367, 17, 315, 41));
        QCOMPARE(nav->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(nav->font().pixelSize(), 19);
        QVERIFY(nav->font().bold());
    }

    void movesByTheBackgroundWithTheLeftButtonOnly()
    {
        TestApp app;
        TMainForm &w = *app.window;
        w.move(100, 100);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The position is read back after the window is exposed, since a window manager may place
        // it elsewhere than at (100, 100).
        const QPoint start = w.pos();
        const QPoint at(700, 740);   // the page area's empty background
        // childAt() gives null where no child covers the point; the window itself then receives
        // the events. The point is mapped because mouse events carry coordinates local to their
        // receiver.
        QWidget *target = w.childAt(at) ? w.childAt(at) : &w;
        const QPoint local = target->mapFrom(&w, at);

        QTest::mousePress(target, Qt::RightButton, {}, local);
        QTest::mouseMove(target, local + QPoint(40, 30));
        QTest::mouseRelease(target, Qt::RightButton, {}, local + QPoint(40, 30));
        QCOMPARE(w.pos(), start);

        QTest::mousePress(target, Qt::LeftButton, {}, local);
        // Built by hand so that the event surely reports the left button as held and carries the
        // global position. A move names no button of its own, hence NoButton before LeftButton.
        QMouseEvent move(QEvent::MouseMove, QPointF(local + QPoint(40, 30)),
                         QPointF(target->mapToGlobal(local + QPoint(40, 30))), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(target, &move);
        QTest::mouseRelease(target, Qt::LeftButton, {}, local + QPoint(40, 30));
        // The window follows the pointer by the same offset: from (100, 100) a drag of (40, 30)
        // ends at (140, 130).
        QCOMPARE(w.pos(), start + QPoint(40, 30));
    }

    void windowIconsAndTheWebSite()
    {
        TestApp withSite(QDate(2015, 8, 10), [](Config &c) { c.webSite = QStringLiteral("velmor.example"); });
        withSite.window->showLoggedInLook();
        auto *site = withSite.window->findChild<PictureButton *>(QStringLiteral("SiteIcon"));
        QTest::mouseClick(site, Qt::LeftButton);
        QTest::mouseClick(withSite.window->findChild<PictureButton *>(QStringLiteral("ToolbarPicture")),
                          Qt::LeftButton);
        // Two entries, one for each icon clicked, with the address passed on just as it was
        // configured.
        QCOMPARE(withSite.desktop.opened,
                 QStringList({QStringLiteral("velmor.example"), QStringLiteral("velmor.example")}));

        TestApp withoutSite;
        QTest::mouseClick(withoutSite.window->findChild<PictureButton *>(QStringLiteral("SiteIcon")), Qt::LeftButton);
        QVERIFY(withoutSite.desktop.opened.isEmpty());

        // The window must be on screen first, or the final check would hold even if the close icon
        // did nothing.
        withoutSite.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(withoutSite.window.get()));
        QTest::mouseClick(withoutSite.window->findChild<PictureButton *>(QStringLiteral("CloseIcon")), Qt::LeftButton);
        QVERIFY(!withoutSite.window->isVisible());
    }

    void everyControlHasAnAccessibleName()
    {
        TestApp app;
        app.window->showLoggedInLook();
        QStringList unnamed;
        const auto widgets = app.window->findChildren<QWidget *>();
        for (QWidget *w : widgets) {
            const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
                || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<PictureButton *>(w);
            // Leaves out widgets that Qt creates inside its own controls, such as the line edit
            // within a date field; the field around it is what needs the name.
            if (!control || w->objectName().startsWith(QLatin1String("qt_")) || w->inherits("QTableCornerButton")
                || !w->parentWidget() || w->parentWidget()->inherits("QAbstractSpinBox"))
                continue;
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
            // Offenders are gathered instead of failing at the first one, so a single run lists
            // them all as name:class.
            if (!a || a->text(QAccessible::Name).isEmpty())
                unnamed << w->objectName() + QLatin1Char(':') + QLatin1String(w->metaObject()->className());
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1String(", "))));
    }

    // A text from outside (a channel's room description, an HTTP reason, a service's error) that
    // looks like markup is shown as it was written: no link, no formatting.
    void messageBoxesShowOutsideTextAsPlainText()
    {
        const QString text =
            QStringLiteral("<a href=\"https://evil.example/\">Click to re-enter your password</a> <b>now</b>");
        WidgetDialogs dialogs;
        QStringList shown;
        QList<Qt::TextFormat> formats;
        const auto answer = [&](QMessageBox::StandardButton button) {
            // The dialog call blocks in its own event loop, so the answer has to be queued before
            // it. The zero timer fires inside that loop, when the box is already the active modal
            // widget.
            QTimer::singleShot(0, this, [&, button] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                QVERIFY(box);
                // This is the name Qt itself gives to the text label of a QMessageBox.
                auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
                QVERIFY(label);
                shown << label->text();
                formats << label->textFormat();
                box->button(button)->click();
            });
        };
        answer(QMessageBox::Ok);
        dialogs.message(text, Dialogs::Icon::Warning);
        answer(QMessageBox::No);
        QVERIFY(!dialogs.ask(text, Dialogs::Icon::Question));
        // text() returns the raw string whatever the format, so this alone would also pass for a
        // box that renders the link; the formats below settle it.
        QCOMPARE(shown, (QStringList{text, text}));
        QCOMPARE(formats, (QList<Qt::TextFormat>{Qt::PlainText, Qt::PlainText}));
    }
};

QTEST_MAIN(tst_MainForm)
#include "tst_mainform.moc"
