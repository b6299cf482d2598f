/*
 * The child window that shows the instrument library's message log. The constructor builds a text
 * box above a centred row of two fixed-size buttons, sized in twips, and wires Refresh to fetch
 * the log again and Close to unload the window. Register puts a factory under the form's name; the
 * main window's Log calls Register, launches the form, then ShowLogText.
 */
#include "Quilo16MsgLogFile.h"

#include "FormNames.h"
#include "Quilo16_Declarations.h"

#include <Forms.h>
#include <TextBox.h>
#include <Twips.h>

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

Quilo16MsgLogFile::Quilo16MsgLogFile()
{
    // The object name matches the name Register files the factory under.
    setObjectName(formnames::Quilo16MsgLogFile);
    setWindowTitle(QStringLiteral("Quilo-16 Log File Content"));

    Quilo16MsgTextBox = new qc::MultiLineTextBox(this);
    Quilo16MsgTextBox->setObjectName(QStringLiteral("Quilo16MsgTextBox"));
    RefreshMsgText = new QPushButton(QStringLiteral("Refresh"), this);
    RefreshMsgText->setObjectName(QStringLiteral("RefreshMsgText"));
    CloseLogFileForm = new QPushButton(QStringLiteral("Close"), this);
    CloseLogFileForm->setObjectName(QStringLiteral("CloseLogFileForm"));
    for (QPushButton* button : {RefreshMsgText, CloseLogFileForm})
        button->setFixedSize(qc::TwipsToPixels(1215), qc::TwipsToPixels(375));

    auto* layout = new QVBoxLayout(this);
    const int margin = qc::TwipsToPixels(120);
    layout->setContentsMargins(margin, margin, margin, margin);
    // Stretch factor 1 gives the text box all the height the button row leaves.
    layout->addWidget(Quilo16MsgTextBox, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(RefreshMsgText);
    buttons->addSpacing(qc::TwipsToPixels(600));
    buttons->addWidget(CloseLogFileForm);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(RefreshMsgText, &QPushButton::clicked, this, &Quilo16MsgLogFile::RefreshMsgText_Click);
    connect(CloseLogFileForm, &QPushButton::clicked, this, &Quilo16MsgLogFile::CloseLogFileForm_Click);
    // resize takes width first: 11310 by 10980 twips, the numbers the launcher passes height
    // first.
    resize(qc::TwipsToPixels(11310), qc::TwipsToPixels(10980));
}

// A failed library read gives an empty string, so the box is cleared rather than left stale.
void Quilo16MsgLogFile::ShowLogText() { Quilo16MsgTextBox->SetText(QString::fromStdString(qd::Quilo16ReadMSGFile())); }

void Quilo16MsgLogFile::RefreshMsgText_Click() { ShowLogText(); }

void Quilo16MsgLogFile::CloseLogFileForm_Click() { qc::Forms::Unload(this); }

void Quilo16MsgLogFile::Register()
{
    qc::FormSpec spec;
    spec.create = [] { return new Quilo16MsgLogFile; };
    qc::Forms::Register(formnames::Quilo16MsgLogFile, std::move(spec));
}
