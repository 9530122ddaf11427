#pragma once
#include <QDialog>
#include <QLabel>

// The splash shown while the main screen loads: our logo, the receiver
// model name, the product, the platform line and the version.
namespace kvt {

class frmSplash : public QDialog {
    Q_OBJECT
public:
    explicit frmSplash(QWidget *parent = nullptr);
    // Sizes and places the logo (twips) and fills the model name.
    void Form_Load();
    // The logo's place in twips inside the frame, from its natural size in
    // twips (exposed for tests).
    struct LogoPlace {
        double left, top, width, height;
        bool stretched;
    };
    static LogoPlace PlaceLogo(double naturalWidth, double naturalHeight);

    QWidget *Frame1 = nullptr;
    QLabel *imgLogo = nullptr;
    QLabel *lblProductName = nullptr, *lblCompanyProduct = nullptr, *lblPlatform = nullptr, *lblVersion = nullptr;
};

// String resource 1: the receiver model name.
QString ModelNameString();

} // namespace kvt
