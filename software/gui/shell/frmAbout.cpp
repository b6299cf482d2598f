/*
 * Shows the splash face as an About box with a Close button, inside a raised panel that serves as
 * the window's border. The constructor lays out the face and button in twips. Form_Load fills the
 * version caption and strips the title bar from the hosting window.
 */
#include "frmAbout.h"

#include "DialogForms.h"
#include "FormNames.h"
#include "Quilo16_Utilities.h"
#include "frmSplash.h"

#include <Forms.h>
#include <Twips.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmAbout::frmAbout()
{
    setObjectName(formnames::frmAbout);
    // Created without a parent; adding it to the border's layout below reparents it.
    face_ = new SplashFace(nullptr);
    cmdExit_ = new QPushButton(QStringLiteral("Close"));
    cmdExit_->setObjectName(QStringLiteral("cmdExit"));
    cmdExit_->setFixedSize(qc::TwipsToPixels(1215), qc::TwipsToPixels(375));
    connect(cmdExit_, &QPushButton::clicked, this, &frmAbout::cmdExit_Click);

    // The fixed dialog border.
    auto* border = new QFrame(this);
    border->setFrameShape(QFrame::WinPanel);
    border->setFrameShadow(QFrame::Raised);
    border->setLineWidth(2);
    auto* outer = new QVBoxLayout(this);
    // Zero outer margins, so the raised panel fills the window and acts as its border.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(border);

    auto* layout = new QVBoxLayout(border);
    layout->setContentsMargins(qc::TwipsToPixels(90), qc::TwipsToPixels(60), qc::TwipsToPixels(90),
                               qc::TwipsToPixels(60));
    layout->setSpacing(qc::TwipsToPixels(60));
    // Stretch 1 gives the face all spare height, while the button keeps its fixed size at the
    // right.
    layout->addWidget(face_, 1);
    layout->addWidget(cmdExit_, 0, Qt::AlignRight);
    resize(qc::TwipsToPixels(9690), qc::TwipsToPixels(4530));
}

QLabel* frmAbout::lblVersion() const { return face_->Version(); }

void frmAbout::Form_Load()
{
    lblVersion()->setText(VersionCaption());
    // adjustSize lets the label grow to fit the new caption instead of clipping it.
    lblVersion()->adjustSize();
    // No caption, no control box, no minimise or maximise button: the window is its border.
    RemoveCloseMenuItem(this);
    // Applied only when the form sits inside a separate host window; if the form is its own
    // window, its flags are left alone.
    if (QWidget* window = qc::Forms::WindowOf(this); window && window != this)
        window->setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
}

void frmAbout::cmdExit_Click() { qc::Forms::Unload(this); }

void frmAbout::Register() { RegisterDialogForm<frmAbout>(formnames::frmAbout); }
