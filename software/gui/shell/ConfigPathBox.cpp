/*
 * PathBox ties one text box and its browse image to a byte-string path variable reached through
 * spec_.variable(). Load copies the variable into the box, Commit (on Enter or on losing the
 * focus) writes the box's text back, and Browse opens the browse dialog and commits what is
 * chosen. Every crossing between bytes and text goes through FileNameText and FileNameBytes, so a
 * name that is not UTF-8 comes back as the same bytes.
 */
#include "ConfigPathBox.h"

#include "BrowseDirectorysOnly.h"
#include "FileNames.h"

#include <FormLayout.h>
#include <ImageButton.h>
#include <TextBox.h>
#include <Twips.h>

#include <QApplication>
#include <QStyle>

PathBox::PathBox(QWidget* owner, QWidget* parent, PathBoxSpec spec, const int (&boxTwips)[4],
                 const int (&imageTwips)[2])
    : QObject(parent), owner_(owner), spec_(std::move(spec))
{
    box_ = new qc::TextBox(parent);
    box_->setObjectName(spec_.boxName);
    box_->setFont(qc::FormFont(8.25));
    qc::PlaceTwips(box_, boxTwips[0], boxTwips[1], boxTwips[2], boxTwips[3]);

    image_ = new qc::ImageButton(parent);
    image_->setObjectName(spec_.imageName);
    image_->SetPicture(BrowsePicture());
    image_->setAutoRaise(true);
    // Only the image's position comes from imageTwips; its size is fixed at 240 by 225 twips.
    qc::PlaceTwips(image_, imageTwips[0], imageTwips[1], 240, 225);

    connect(box_, &qc::TextBox::KeyPress, this, &PathBox::Box_KeyPress);
    connect(box_, &qc::TextBox::LostFocus, this, &PathBox::Commit);
}

void PathBox::Load() { box_->SetText(FileNameText(spec_.variable())); }

void PathBox::Commit() { spec_.variable() = FileNameBytes(box_->Text()); }

void PathBox::Box_KeyPress(int& keyAscii)
{
    // 13 is the carriage-return code that the Enter key delivers.
    if (keyAscii == 13)
        Commit();
}

void PathBox::Browse()
{
    const QString initialPath = FileNameText(spec_.variable());
    const QString chosen = spec_.kind == BrowseKind::Folder ? BrowseForFolder(owner_, spec_.prompt, initialPath)
                                                            : BrowseForFile(owner_, spec_.prompt, initialPath);
    if (chosen.isEmpty())
        return;
    // A folder always gets its separator, so that file names can be put after it.
    box_->SetText(spec_.kind == BrowseKind::Folder ? chosen + QLatin1Char('/') : chosen);
    Commit();
}

QPixmap BrowsePicture()
{
    return QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(qc::TwipsToPixels(225));
}
