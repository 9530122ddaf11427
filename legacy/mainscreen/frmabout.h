#pragma once
#include <QDialog>
#include <QLabel>

// The About box: icon and product name; a click on either, or losing the
// focus, closes it.
namespace kvt {

class ClickLabel;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);
    void Form_Load();
    ClickLabel *imgIcon = nullptr;
    ClickLabel *lbAbout = nullptr;

protected:
    void changeEvent(QEvent *e) override;
};

} // namespace kvt
