// OK/Cancel questions answer the keys as a plain message box does: Enter is
// OK, Esc is Cancel, whatever button has the focus when it opens.
#include "netcontrol/widgets/okcancel.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class OkCancelTest : public QObject {
    Q_OBJECT

private slots:
    void keysAnswerTheQuestion_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("answer");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(QMessageBox::Ok);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(QMessageBox::Ok);
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(QMessageBox::Cancel);
    }

    void keysAnswerTheQuestion()
    {
        QFETCH(int, key);
        QFETCH(int, answer);
        // The box must make OK the default button and Cancel the escape button. That is what lets
        // Enter and Esc answer below.
        const auto box = NewOkCancelBox(nullptr, QStringLiteral("KVT2.Net"), QStringLiteral("Really Want To Quit ?"));
        QCOMPARE(box->text(), QStringLiteral("Really Want To Quit ?"));
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::Ok));
        QCOMPARE(box->escapeButton(), static_cast<QAbstractButton *>(box->button(QMessageBox::Cancel)));
        // A zero-delay shot runs once exec has started its event loop with the box open. The key
        // goes to whichever widget has focus, or to the box if none does.
        QTimer::singleShot(0, box.get(), [&] {
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : box.get();
            QTest::keyClick(target, static_cast<Qt::Key>(key));
        });
        // exec returns the value of the button that answered.
        QCOMPARE(box->exec(), answer);
    }
};

QTEST_MAIN(OkCancelTest)
#include "test_okcancel.moc"
