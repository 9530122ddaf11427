/*
 * Tests TEditEx, a line edit with a number mode and a text mode, by driving it with simulated key
 * presses, pastes and focus changes. Each test routes pagemessage output into `messages` through
 * the sink set in init, so a range refusal is checked as text rather than shown, and cleanup
 * detaches it again. A typed character goes first to the owner's OnKeyPress handler, which may
 * rewrite it or drop it by setting it to a null QChar; in number mode what survives then meets the
 * number filter. Editing keys such as Delete and focus keys such as Tab never reach the handler,
 * while Enter reaches only the handler. The range tests place the box beside a second field in an
 * active window and move the focus away to trigger the check.
 */
#include "netcontrol/widgets/editex.h"
#include "netcontrol/widgets/pagemessage.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

class TestEditEx : public QObject {
    Q_OBJECT

    QStringList messages;

private slots:
    void init()
    {
        messages.clear();
        // The list is cleared first so that every test starts with no captured messages.
        pagemessage::SetSink([this](const QString &t) { messages << t; });
    }
    // An empty sink detaches the lambda, which captures this test object.
    void cleanup() { pagemessage::SetSink({}); }

    void defaults()
    {
        TEditEx e;
        // A new box holds "0", is in number mode, is right-aligned and has range checking off.
        QCOMPARE(e.text(), QString("0"));
        QCOMPARE(e.DataType(), TEditEx::tdNumber);
        QCOMPARE(e.Alignment(), TEditEx::taRightJustify);
        QVERIFY(e.alignment() & Qt::AlignRight);
        QVERIFY(!e.CheckRange());
        e.SetAlignment(TEditEx::taCenter);
        QVERIFY(e.alignment() & Qt::AlignHCenter);
        e.SetAlignment(TEditEx::taLeftJustify);
        QVERIFY(e.alignment() & Qt::AlignLeft);
    }

    // Typed keys in number mode: (start text, select all first, key, result).
    void numberKeys_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QChar>("key");
        QTest::addColumn<QString>("result");
        QTest::newRow("digit") << "12" << false << QChar('7') << "127";
        QTest::newRow("second point") << "12.5" << false << QChar('.') << "12.5";
        QTest::newRow("first point") << "12" << false << QChar('.') << "12.";
        QTest::newRow("minus at the end") << "12.5" << false << QChar('-') << "12.5";
        QTest::newRow("minus over a selection") << "12.5" << true << QChar('-') << "-";
        QTest::newRow("minus in an empty box") << "" << false << QChar('-') << "-";
        QTest::newRow("letter") << "12" << false << QChar('a') << "12";
        QTest::newRow("blank") << "12" << false << QChar(' ') << "12";
        QTest::newRow("comma") << "12" << false << QChar(',') << "12";
        QTest::newRow("plus") << "12" << false << QChar('+') << "12";
    }
    void numberKeys()
    {
        QFETCH(QString, start);
        QFETCH(bool, selectAll);
        QFETCH(QChar, key);
        QFETCH(QString, result);
        TEditEx e;
        e.setText(start);
        // end(false) puts the cursor after the last character without selecting, so the key is
        // appended. For example, "12" plus '.' gives "12.", but "12.5" plus '.' stays unchanged
        // because the text already has a point.
        e.end(false);
        // With everything selected the typed key replaces the whole text, so a minus becomes the
        // first character and is kept ("12.5" becomes "-").
        if (selectAll)
            e.selectAll();
        QTest::keyClick(&e, key.toLatin1());
        QCOMPARE(e.text(), result);
    }

    void backspaceAndNavigationPass()
    {
        TEditEx e;
        e.setText("123");
        e.end(false);
        // Backspace and Home pass the number filter. After Home, '9' goes in at position 0, so
        // "12" becomes "912".
        QTest::keyClick(&e, Qt::Key_Backspace);
        QCOMPARE(e.text(), QString("12"));
        QTest::keyClick(&e, Qt::Key_Home);
        QCOMPARE(e.cursorPosition(), 0);
        QTest::keyClick(&e, '9');
        QCOMPARE(e.text(), QString("912"));
    }

    // Delete is an editing key, not a character: it works in both modes and
    // whatever the owner's key handler lets through.
    void deleteKeyEdits()
    {
        for (auto mode : {TEditEx::tdNumber, TEditEx::tdText}) {
            TEditEx e;
            e.SetDataType(mode);
            QList<QChar> seen;
            // The handler records every character it is offered and drops it. An empty `seen` list
            // at the end shows that Delete never went through it.
            e.OnKeyPress = [&](QChar &k) {
                seen << k;
                k = QChar();
            };
            e.setText("810.5");
            e.setCursorPosition(0);
            QTest::keyClick(&e, Qt::Key_Delete);
            QCOMPARE(e.text(), QString("10.5"));
            // Some keyboards deliver Delete with the DEL character as its text.
            QTest::sendKeyEvent(QTest::Click, &e, Qt::Key_Delete, QString(QChar(0x7F)), Qt::NoModifier);
            QCOMPARE(e.text(), QString("0.5"));
            QVERIFY(seen.isEmpty());
        }
    }

    // Enter reaches the owner's handler in both modes; the box never sees
    // it (no returnPressed, no change).
    void enterGoesToTheOwnerOnly()
    {
        for (auto mode : {TEditEx::tdNumber, TEditEx::tdText}) {
            TEditEx e;
            e.SetDataType(mode);
            QList<QChar> seen;
            // This handler passes keys on unchanged, so the check below shows that the box itself
            // swallows Return and that the handler receives it as '\r'.
            e.OnKeyPress = [&](QChar &k) { seen << k; };
            QSignalSpy returned(&e, &QLineEdit::returnPressed);
            e.setText("810");
            QTest::keyClick(&e, Qt::Key_Return);
            QCOMPARE(seen, QList<QChar>({QChar('\r')}));
            QCOMPARE(returned.count(), 0);
            QCOMPARE(e.text(), QString("810"));
        }
    }

    void ownerSeesKeysFirstAndMayChangeThem()
    {
        TEditEx e;
        e.SetDataType(TEditEx::tdText);
        e.setText("");
        // 'x' is dropped and every other letter is uppercased, so "abxc" becomes "ABC".
        e.OnKeyPress = [](QChar &k) {
            if (k == QChar('x'))
                k = QChar();
            else
                k = k.toUpper();
        };
        QTest::keyClicks(&e, "abxc");
        QCOMPARE(e.text(), QString("ABC"));

        // In number mode the owner runs before the filter: a discarded key
        // never reaches it, a key the owner turns into a digit passes.
        TEditEx n;
        n.setText("");
        n.OnKeyPress = [](QChar &k) {
            if (k == QChar('o'))
                k = QChar('0');
        };
        // '1' is kept and 'o' becomes '0', giving "10". The first '.' gives "10.", the second 'o'
        // gives "10.0", and the last '.' is refused because a point is already there.
        QTest::keyClicks(&n, "1o.o.");
        QCOMPARE(n.text(), QString("10.0"));
    }

    // Pasted text goes through the same chain, character by character.
    void pasteIsFiltered()
    {
        // The pasted "a1.2.3-4\n5" loses 'a', the second point, the minus (it is not first) and
        // the newline, which leaves "1.2345".
        QGuiApplication::clipboard()->setText("a1.2.3-4\n5");
        TEditEx e;
        e.setText("");
        QTest::keySequence(&e, QKeySequence::Paste);
        QCOMPARE(e.text(), QString("1.2345"));

        TEditEx s;
        s.setText("99");
        s.selectAll();
        // The whole text is selected, so the pasted minus lands first and is kept.
        QGuiApplication::clipboard()->setText("-7");
        QTest::keySequence(&s, QKeySequence::Paste);
        QCOMPARE(s.text(), QString("-7"));

        TEditEx t;
        t.SetDataType(TEditEx::tdText);
        t.setText("");
        t.setMaxLength(6);
        t.OnKeyPress = [](QChar &k) { k = k.toUpper(); };
        QGuiApplication::clipboard()->setText("abcdefgh");
        // InsertTyped sends a string through the handler one character at a time. With
        // setMaxLength(6), only "ABCDEF" of the eight uppercased letters fits.
        t.InsertTyped(QGuiApplication::clipboard()->text());
        QCOMPARE(t.text(), QString("ABCDEF"));
    }

    // Range check on leaving the box: (check on, text, message expected).
    void rangeCheck_data()
    {
        QTest::addColumn<bool>("check");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        // The bounds 470 and 950 are inclusive. "-" and "" are refused because they do not parse
        // as numbers. With the check off, any text passes.
        QTest::newRow("above") << true << "1000" << true;
        QTest::newRow("below") << true << "469.9" << true;
        QTest::newRow("lower bound") << true << "470" << false;
        QTest::newRow("upper bound") << true << "950" << false;
        QTest::newRow("inside") << true << "810.125" << false;
        QTest::newRow("not a number") << true << "-" << true;
        QTest::newRow("empty") << true << "" << true;
        QTest::newRow("check off, above") << false << "1000" << false;
        QTest::newRow("check off, not a number") << false << "-." << false;
    }
    void rangeCheck()
    {
        QFETCH(bool, check);
        QFETCH(QString, text);
        QFETCH(bool, refused);

        QWidget w;
        auto *layout = new QVBoxLayout(&w);
        auto *e = new TEditEx(&w);
        auto *other = new QLineEdit(&w);
        layout->addWidget(e);
        layout->addWidget(other);
        e->SetCheckRange(check);
        e->SetMinValue(470);
        e->SetMaxValue(950);
        int exits = 0;
        // OnExit runs once on every exit attempt, whether or not the value is refused.
        e->OnExit = [&] { ++exits; };
        w.show();
        // Focus events need an active window. Without waiting for it, the focus moves below would
        // not trigger the exit check.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        e->setFocus(Qt::OtherFocusReason);
        e->setText(text);
        // The cursor starts at 0, so finding it at the end of the text after a refusal shows that
        // the box moved it there.
        e->setCursorPosition(0);
        QVERIFY(e->hasFocus());

        other->setFocus(Qt::TabFocusReason);

        QCOMPARE(exits, 1);
        if (refused) {
            QCOMPARE(messages, QStringList({"Value Out Of Range!"}));
            // When a value is refused, the box takes the focus back, puts the cursor after the
            // last character and leaves the text as it was.
            QVERIFY(e->hasFocus());
            QCOMPARE(e->cursorPosition(), static_cast<int>(text.size()));
        } else {
            QVERIFY(messages.isEmpty());
            QVERIFY(other->hasFocus());
        }
        QCOMPARE(e->text(), text);
    }

    // Tab and Shift+Tab move the focus out of a box whose key filter
    // refuses every control character: they are not typed keys.
    void focusKeysAreNoTypedKeys()
    {
        QWidget w;
        auto *layout = new QVBoxLayout(&w);
        auto *before = new QLineEdit(&w);
        auto *e = new TEditEx(&w);
        auto *after = new QLineEdit(&w);
        layout->addWidget(before);
        layout->addWidget(e);
        layout->addWidget(after);
        e->SetDataType(TEditEx::tdText);
        QStringList filtered;
        e->OnKeyPress = [&](QChar &k) {
            filtered << QString(k);
            // This handler refuses control codes below 42 except backspace (8), CR (13) and space
            // (32), and that includes Tab (9). The empty `filtered` list shows Tab was never
            // offered to it.
            if (k.unicode() < 42 && k.unicode() != 8 && k.unicode() != 13 && k.unicode() != 32) {
                pagemessage::Show(e, QStringLiteral("refused"));
                k = QChar();
            }
        };
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QLineEdit *lands;
        } cases[] = {{Qt::Key_Tab, Qt::NoModifier, after},
                     {Qt::Key_Backtab, Qt::ShiftModifier, before},
                     {Qt::Key_Tab, Qt::ShiftModifier, before}};
        for (const auto &c : cases) {
            e->setFocus(Qt::OtherFocusReason);
            QVERIFY(e->hasFocus());
            QTest::keyClick(e, c.key, c.modifiers);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(c.lands));
        }
        QVERIFY(filtered.isEmpty());
        QVERIFY(messages.isEmpty());
    }

    // Text mode never checks a range.
    void textModeNeverChecks()
    {
        QWidget w;
        auto *layout = new QVBoxLayout(&w);
        auto *e = new TEditEx(&w);
        auto *other = new QLineEdit(&w);
        layout->addWidget(e);
        layout->addWidget(other);
        e->SetDataType(TEditEx::tdText);
        e->SetCheckRange(true);
        // In number mode, "5000" against a maximum of 1 would be refused. Text mode must still let
        // the focus leave with no message.
        e->SetMaxValue(1);
        e->setText("5000");
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        e->setFocus();
        other->setFocus(Qt::TabFocusReason);
        QVERIFY(messages.isEmpty());
    }
};

QTEST_MAIN(TestEditEx)
#include "test_editex.moc"
