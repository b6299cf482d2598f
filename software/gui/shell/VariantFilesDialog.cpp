/*
 * Builds one of the per-variant file dialogs from a layout description. For each entry of the
 * hardware variant table it adds a frame and fills it with the layout's rows, each a label plus a
 * path box. Each box is bound to one element of a per-variant global array and pushed into boxes_
 * in creation order. Form_Load refreshes every box from its variable, and Close unloads the form.
 */
#include "VariantFilesDialog.h"

#include "DialogForms.h"
#include "HardwareVariants.h"

#include <FormLayout.h>
#include <Forms.h>
#include <ImageButton.h>
#include <Twips.h>

#include <QGroupBox>
#include <QPushButton>
#include <QtGlobal>

VariantFilesDialog::VariantFilesDialog(const VariantFilesLayout& layout)
{
    setObjectName(QString::fromLatin1(layout.formName));
    setWindowTitle(QString::fromLatin1(layout.caption));
    setFont(qc::FormFont(8.25, false));

    const int rowsPerVariant = static_cast<int>(layout.rows.size());
    for (const HardwareVariantInfo& variant : HardwareVariantTable) {
        const QString suffix = QString::fromLatin1(variant.name);
        // The frame top is 240 + 1320 * variant.variant, so variant 2 starts at 2880 twips. The
        // position follows the variant number, not the loop order.
        QGroupBox* frame = qc::AddFrame(
            this, suffix + layout.frameSuffix, QString::fromLatin1(variant.dialogLabel) + layout.frameCaptionSuffix,
            120, 240 + 1320 * variant.variant, 7695, layout.frameHeight, {.points = 8.25, .bold = true});

        for (int k = 0; k < rowsPerVariant; ++k) {
            const VariantFileRow& row = layout.rows[static_cast<size_t>(k)];
            qc::AddLabel(frame, row.boxPrefix + QStringLiteral("label_") + suffix, QString::fromLatin1(row.label), 240,
                         row.labelTop, 1080, 255, {.points = 8.25, .fitted = true});
            const int v = variant.variant;
            const auto member = row.variable;
            PathBoxSpec spec;
            spec.boxName = row.boxPrefix + suffix;
            spec.imageName = row.imagePrefix + suffix;
            spec.kind = BrowseKind::File;
            spec.prompt = QString::fromLatin1(row.prompt);
            // The member pointer and variant number are captured by value. The box therefore
            // reaches G().*member[v] at each use, rather than holding a copy taken now.
            spec.variable = [member, v]() -> std::string& { return (G().*member)[v]; };
            auto* box = new PathBox(this, frame, std::move(spec), {1320, row.boxTop, 5895, 285}, {7320, row.imageTop});
            // For example, 3 rows, variant 2, row 1 gives 3 * 2 + 1 = 7. This equals the box's
            // position in boxes_ when the table lists variants in ascending order starting at 0.
            const int index = rowsPerVariant * v + k;
            connect(box->Image(), &qc::ImageButton::Click, this, [this, index] { BrowseFile(index); });
            boxes_.push_back(box);
        }
    }

    close_ = qc::AddButton(this, QString::fromLatin1(layout.closeName), QStringLiteral("Close"), layout.closeTwips[0],
                           layout.closeTwips[1], layout.closeTwips[2], layout.closeTwips[3]);
    connect(close_, &QPushButton::clicked, this, &VariantFilesDialog::CloseButton_Click);

    resize(qc::TwipsToPixels(layout.widthTwips), qc::TwipsToPixels(layout.heightTwips));
}

VariantFilesDialog::~VariantFilesDialog() { DisconnectFormControls(this); }

void VariantFilesDialog::Form_Load()
{
    for (PathBox* box : boxes_)
        box->Load();
}

PathBox* VariantFilesDialog::PathBoxAt(int index) const
{
    // An out-of-range index is logged with the valid range and yields null, which BrowseFile
    // treats as nothing to do.
    if (index < 0 || index >= PathBoxCount()) {
        qCritical("%s: no path box with index %d (0 .. %d)", qPrintable(objectName()), index, PathBoxCount() - 1);
        return nullptr;
    }
    return boxes_[static_cast<size_t>(index)];
}

void VariantFilesDialog::BrowseFile(int index)
{
    if (PathBox* box = PathBoxAt(index))
        box->Browse();
}

void VariantFilesDialog::CloseButton_Click() { qc::Forms::Unload(this); }
