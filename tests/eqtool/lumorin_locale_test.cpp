// Lumorin started in a decimal-comma locale, as the application object sets
// it from the environment: every number it writes to a file carries ".",
// every file it reads is read the same as anywhere else, and a project whose
// number rows carry a decimal comma loads with the same values.
#include "eqtool/mainwindow.h"

#include "commalocale.h"
#include "filebytes.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using kesta::testsupport::FileBytes;
using kesta::testsupport::WriteBytes;

// Every line that does not match `pattern`, with its number.
QStringList linesNotMatching(const QByteArray &text, const QString &pattern, int from = 0)
{
    const QRegularExpression re(QStringLiteral("^(?:") + pattern + QStringLiteral(")$"));
    const QList<QByteArray> lines = text.split('\n');
    QStringList out;
    for (int i = from; i < lines.size() - 1; ++i)
        if (!re.match(QString::fromLatin1(lines[i])).hasMatch())
            out << QStringLiteral("%1: %2").arg(i + 1).arg(QString::fromLatin1(lines[i]));
    return out;
}

const QString kReal = QStringLiteral("-?\\d+\\.\\d{6}");
const QString kWhole = QStringLiteral("-?\\d+");

} // namespace

class LumorinLocaleTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
    QString file(const QString &name) const { return dir.filePath(name); }

    // The window with two curves, a manual row and a group slot in use.
    void busyWindow()
    {
        form->LoadTargetFile(QStringLiteral(EQ_TEST_DATA_DIR "/condenser_target.dat"));
        form->LoadSourceFile(QStringLiteral(EQ_TEST_DATA_DIR "/dynamic_source.dat"));
        form->Edit9->setText(QStringLiteral("1.5"));
        QTest::keyClick(form->Edit9, Qt::Key_Return);
        form->Edit11->setText(QStringLiteral("-3.25"));
        QTest::keyClick(form->Edit11, Qt::Key_Return);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        qputenv("TMPDIR", dir.path().toLocal8Bit());
        // The application object took the comma locale from the environment.
        QCOMPARE(QString::fromStdString(kesta::testsupport::CurrentDecimalPoint()), QStringLiteral(","));
        QCOMPARE(QLocale::system().decimalPoint(), QStringLiteral(","));
    }

    void init()
    {
        form = std::make_unique<TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void cleanup() { form.reset(); }

    void curvesReadAsEverywhere()
    {
        busyWindow();
        QVERIFY(form->model.targetLoaded);
        QCOMPARE(form->model.lastFilePointCount, 242);
        QCOMPARE(form->model.sourcePointCount, 242);
        QCOMPARE(form->Edit24->text(), QStringLiteral("dynamic_source"));
    }

    void filesAreWrittenWithThePoint()
    {
        busyWindow();
        const QString project = file(QStringLiteral("comma.prj"));
        form->SaveProjectFile(project);
        const QByteArray saved = FileBytes(project);
        QCOMPARE(saved.count('\n'), 30539);
        // After the two paths: reals, whole numbers and the gains as typed.
        const QStringList bad = linesNotMatching(saved, kReal + QStringLiteral("|") + kWhole +
                                                            QStringLiteral("|-?\\d+(\\.\\d+)?"), 4);
        QVERIFY2(bad.isEmpty(), qPrintable(bad.mid(0, 5).join(QStringLiteral("; "))));
        QVERIFY(saved.contains("\n1.500000\n"));
        QVERIFY(saved.contains("\n-3.25\n"));

        form->SaveCurveFile(file(QStringLiteral("target.flt")), form->model.targetCurve);
        const QByteArray curve = FileBytes(file(QStringLiteral("target.flt")));
        QVERIFY(curve.startsWith("660\n"));
        QStringList badCurve = linesNotMatching(curve, QStringLiteral(" ") + kReal + QStringLiteral(",") + kReal, 1);
        QVERIFY2(badCurve.isEmpty(), qPrintable(badCurve.mid(0, 5).join(QStringLiteral("; "))));

        form->SaveFilterListFile(file(QStringLiteral("filters.prj")));
        const QByteArray list = FileBytes(file(QStringLiteral("filters.prj")));
        QCOMPARE(list.count('\n'), 32);
        QStringList badList = linesNotMatching(list, kReal + QStringLiteral(" ") + kReal + QStringLiteral(" ") + kReal +
                                                         QStringLiteral(" "));
        QVERIFY2(badList.isEmpty(), qPrintable(badList.mid(0, 5).join(QStringLiteral("; "))));

        // Read back in the same locale: the rows come back.
        form->Reset1Click();
        form->LoadProjectFile(project);
        QCOMPARE(form->Edit9->text(), QStringLiteral("1.5"));
        QCOMPARE(form->Edit11->text(), QStringLiteral("-3.25"));
    }

    void aProjectWithDecimalCommasLoadsTheSame()
    {
        busyWindow();
        const QString point = file(QStringLiteral("point.prj"));
        form->SaveProjectFile(point);
        const QByteArray saved = FileBytes(point);
        QList<QByteArray> lines = saved.split('\n');
        for (int i = 4; i < lines.size(); ++i)
            lines[i].replace('.', ',');
        const QString comma = file(QStringLiteral("komma.prj"));
        WriteBytes(comma, lines.join('\n'));

        form->Reset1Click();
        form->LoadProjectFile(comma);
        QVERIFY2(!form->statusText().contains(QStringLiteral("Not Loaded")), qPrintable(form->statusText()));
        const std::vector<double> target = form->model.targetCurve;
        const double fc27 = form->model.bank[27].filterFc, gain27 = form->model.bank[27].filterGain;
        QCOMPARE(form->Edit9->text(), QStringLiteral("1.5"));
        QCOMPARE(form->Edit11->text(), QStringLiteral("-3.25"));

        form->SaveProjectFile(file(QStringLiteral("fromcomma.prj")));

        form->Reset1Click();
        form->LoadProjectFile(point);
        QVERIFY(form->model.targetCurve == target);
        QCOMPARE(form->model.bank[27].filterFc, fc27);
        form->SaveProjectFile(file(QStringLiteral("frompoint.prj")));
        // Saved again, both are the same file, written with the point.
        const QByteArray fromComma = FileBytes(file(QStringLiteral("fromcomma.prj")));
        QCOMPARE(fromComma, FileBytes(file(QStringLiteral("frompoint.prj"))));
        QVERIFY(!fromComma.contains(','));
        QCOMPARE(form->model.bank[27].filterGain, gain27);
    }
};

int main(int argc, char *argv[])
{
    // As a user in a decimal-comma locale starts it: the application object
    // sets the C library's locale from the environment.
    kesta::testsupport::SetCommaLocaleEnvironment();
    QApplication app(argc, argv);
    LumorinLocaleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "lumorin_locale_test.moc"
