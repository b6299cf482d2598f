// The path box of the configuration dialogs: a single-line box showing one program-wide path
// variable, with a browse image beside it. One design serves every path box of
// dlgConfigFilesDataPaths, dlgFPGAFirmwareFiles and dlgDSPCodeFiles:
//  - Load: the box shows the variable's current value.
//  - Enter in the box, or the box losing the focus: the variable takes the box's whole text, whatever
//    it is (no test of form, existence or extension; an empty box gives an empty variable).
//  - Browse, the handler of the image's click (the dialog connects it; the image leaves the focus
//    where it is): the browse dialog opens with the variable's current value as initial path; a chosen path replaces
//    the box's text (a folder gets one "/" added) and the variable takes the box's text; cancelling changes nothing.
#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QPixmap;
class QWidget;

namespace qc {
class ImageButton;
class TextBox;
} // namespace qc

enum class BrowseKind { File, Folder };

struct PathBoxSpec
{
    QString boxName; // objectName of the box
    QString imageName; // objectName of its browse image
    BrowseKind kind = BrowseKind::File;
    QString prompt; // the text above the browse dialog's tree
    std::function<std::string&()> variable;
};

class PathBox : public QObject
{
    Q_OBJECT
public:
    // Builds the box at boxTwips (left, top, width, height) and the image at imageTwips (left, top)
    // inside parent; owner is the dialog that owns the browse dialog.
    PathBox(QWidget* owner, QWidget* parent, PathBoxSpec spec, const int (&boxTwips)[4], const int (&imageTwips)[2]);

    // Load: the box shows the variable.
    void Load();
    // Enter / LostFocus: the variable takes the box's text.
    void Commit();
    // Click of the image (connected by the dialog).
    void Browse();

    qc::TextBox* Box() const { return box_; }
    qc::ImageButton* Image() const { return image_; }
    const PathBoxSpec& Spec() const { return spec_; }

private:
    void Box_KeyPress(int& keyAscii);

    QWidget* owner_;
    PathBoxSpec spec_;
    qc::TextBox* box_;
    qc::ImageButton* image_;
};

// The picture of the browse images: a small open folder.
QPixmap BrowsePicture();
