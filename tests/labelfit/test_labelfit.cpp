// Every window of the program, rendered offscreen: each label's text shows
// whole inside its box and lies over no other control, and what a window
// checks of its own (a text at its designed size where it fits) holds.
#include "tests/labelfit/labelfit.h"

#include <QApplication>
#include <QtTest>

class LabelFitTest : public QObject {
    Q_OBJECT

private slots:
    void everyTextShowsWhole_data()
    {
        QTest::addColumn<int>("index");
        const auto &windows = labelfit::Windows();
        for (size_t i = 0; i < windows.size(); ++i)
            QTest::newRow(windows[i].name) << int(i);
    }

    void everyTextShowsWhole()
    {
        QFETCH(int, index);
        const labelfit::WindowCase &c = labelfit::Windows()[size_t(index)];
        std::unique_ptr<QWidget> window = c.make();
        QVERIFY(window);
        window->show();
        QCoreApplication::processEvents();
        (void)window->grab(); // rendered as a user would see it
        std::vector<QString> faults = labelfit::Check(window.get(), c.textsApart);
        if (c.alsoCheck)
            for (const QString &f : c.alsoCheck(window.get()))
                faults.push_back(f);
        QStringList lines;
        for (const QString &f : faults)
            lines << f;
        QVERIFY2(faults.empty(), qPrintable(QStringLiteral("\n  ") + lines.join(QStringLiteral("\n  "))));
    }
};

QTEST_MAIN(LabelFitTest)
#include "test_labelfit.moc"
