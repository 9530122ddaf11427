// The menus a window gets from the menu table: bar order, every item's text,
// shortcut and state, the popup kept off the bar, keys reaching the items,
// and check marks that only the program sets.
#include "legacy/menus/mainmenus.h"
#include "legacy/menus/menutree.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

using namespace kvt;

// Checks the menus MainMenus builds on a bare QMainWindow against the menu table, each slot on a
// fresh window.
class TestMainMenus : public QObject {
    Q_OBJECT

private slots:
    void barHoldsTheFourMenusInOrder()
    {
        QMainWindow w;
        MainMenus menus(&w);
        QStringList titles;
        for (QAction *a : w.menuBar()->actions())
            titles << a->text();
        // Titles keep their access-key marks, and only these four menus sit on the bar; the popup
        // menu is reached through popupMenu() instead.
        QCOMPARE(titles, (QStringList{"&File", "&Receiver", "&Option", "&Help"}));
        QVERIFY(menus.popupMenu());
        QCOMPARE(menus.popupMenu()->actions().size(), 6);
        // The item exists in the table but starts hidden.
        QVERIFY(!menus.action("mnuRetry")->isVisible());
    }

    void everyItemAsTheTableSays()
    {
        QMainWindow w;
        MainMenus menus(&w);
        for (const MenuEntry &e : MainMenuTree()) {
            // Array items are found by control name plus index; other entries carry an index that
            // the lookup takes as well.
            QAction *a = menus.action(e.control, e.index);
            QVERIFY2(a, e.control);
            if (QLatin1String(e.caption) == QLatin1String("-")) {
                QVERIFY(a->isSeparator());
                continue;
            }
            const QString caption = QString::fromLatin1(e.caption);
            // What the user reads: the caption without its access-key mark.
            QString shown = a->text();
            // Example: "Show Receiver's Address && Name" parks "&&" as \x01, drops the lone marks,
            // then restores "&", giving "Show Receiver's Address & Name".
            shown.replace(QLatin1String("&&"), QLatin1String("\x01"));
            shown.remove(QLatin1Char('&'));
            shown.replace(QLatin1Char('\x01'), QLatin1Char('&'));
            QString expected = caption;
            // A caption with "& " keeps its ampersand as literal text; any other "&" is only the
            // access-key mark, so "&File" is expected as "File".
            if (!caption.contains(QLatin1String("& ")))
                expected.remove(QLatin1Char('&'));
            QCOMPARE(shown, expected);
            // A nonzero shortcut letter means Ctrl plus that letter; zero means no shortcut at
            // all.
            QCOMPARE(a->shortcut(), e.shortcut ? QKeySequence(QStringLiteral("Ctrl+") + QChar(e.shortcut))
                                               : QKeySequence());
            QCOMPARE(a->isChecked(), e.checked);
            // A hidden action always reads as disabled.
            if (e.visible)
                QVERIFY2(a->isEnabled() == e.enabled, e.control);
            QCOMPARE(a->isVisible(), e.visible);
        }
        QCOMPARE(menus.action("mnu_PM_Rname")->text(), QString("Show Receiver's Address && Name"));
        QCOMPARE(menus.action("mnuCom", 3)->text(), QString("COM3"));
    }

    void shortcutsReachTheirHandlers()
    {
        QMainWindow w;
        MainMenus menus(&w);
        QStringList clicked;
        for (const char *c : {"mnuLoad", "mnuSave", "mnuExit", "mnuAuto", "mnuReconnect", "mnuHide", "mnuFullView",
                              "mnuContent", "mnuAbout"})
            menus.onClick(c, [&clicked, c](int) { clicked << c; });
        // Key clicks reach the menu shortcuts only once the window is exposed and active.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, 30000));
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w, 30000));
        for (char k : {'L', 'S', 'X', 'D', 'C', 'H', 'F', 'O', 'A'})
            QTest::keyClick(&w, Qt::Key(Qt::Key_A + (k - 'A')), Qt::ControlModifier);
        QCOMPARE(clicked, (QStringList{"mnuLoad", "mnuSave", "mnuExit", "mnuAuto", "mnuReconnect", "mnuHide",
                                       "mnuFullView", "mnuContent", "mnuAbout"}));
    }

    void clickLeavesTheCheckMarkToTheProgram()
    {
        QMainWindow w;
        MainMenus menus(&w);
        int index = 0;
        menus.onClick("mnuCom", [&index](int i) { index = i; });
        QAction *com3 = menus.action("mnuCom", 3);
        QVERIFY(com3->isChecked());
        // Triggering a checkable action would flip its mark; the test expects COM3 to stay
        // checked.
        com3->trigger();
        QCOMPARE(index, 3);
        QVERIFY(com3->isChecked());

        // A handler that sets the mark keeps what it set.
        menus.onClick("mnuTV_Japan", [&menus](int) { menus.action("mnuTV_Japan")->setChecked(true); });
        menus.action("mnuTV_Japan")->trigger();
        QVERIFY(menus.action("mnuTV_Japan")->isChecked());
        // With a handler that does nothing, a second trigger must not clear the mark the first
        // handler set.
        menus.onClick("mnuTV_Japan", [](int) {});
        menus.action("mnuTV_Japan")->trigger();
        QVERIFY(menus.action("mnuTV_Japan")->isChecked());
    }
};

QTEST_MAIN(TestMainMenus)
#include "test_mainmenus.moc"
