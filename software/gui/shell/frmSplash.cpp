/*
 * Builds the splash window and the face frame it hosts. SplashFace lays out the product name, the
 * description, a painted logo and the version label in a grid, and raises Clicked on a left click
 * released inside it. frmSplash holds one face, fills the version label from its constructor
 * through Form_Load, and closes on any key or on Clicked. All sizes and margins are given in twips
 * and turned into pixels.
 */
#include "frmSplash.h"

#include "FormNames.h"
#include "Quilo16_Globals.h"

#include <Twips.h>

#include <QFont>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

#include <cmath>

namespace {

QFont ArialBold(double points)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

// The logo: a detector pulse train on a blue field, drawn at the label's size.
QPixmap Logo(QSize size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(40, 60, 140));
    sky.setColorAt(1, QColor(120, 140, 230));
    p.fillRect(pixmap.rect(), sky);
    const double w = size.width();
    const double h = size.height();
    const double base = h * 0.82;
    QPainterPath trace;
    trace.moveTo(0, base);
    // Four pulses, each starting at a fraction of the width, with a peak height as a fraction of
    // the logo's height.
    const double starts[] = {0.12, 0.38, 0.47, 0.72};
    const double heights[] = {0.55, 0.35, 0.45, 0.62};
    for (int x = 0; x <= size.width(); ++x) {
        double y = 0;
        for (int i = 0; i < 4; ++i) {
            const double t = x / w - starts[i];
            // Before its start t is negative and the pulse adds nothing. After it, the pulse rises
            // fast (factor 200) and decays slowly (factor 14). For example, at x/w = 0.17 the
            // first pulse has t = 0.05 and adds about 0.55 × 1 × e^-0.7 ≈ 0.27 of the height.
            if (t >= 0)
                y += heights[i] * (1 - std::exp(-t * 200)) * std::exp(-t * 14);
        }
        // The summed pulses are subtracted from the baseline because painter y grows downward.
        trace.lineTo(x, base - y * h);
    }
    p.setPen(QPen(QColor(255, 230, 120), 2.0));
    p.drawPath(trace);
    p.setPen(QPen(QColor(255, 255, 255, 120), 1.0));
    p.drawLine(QPointF(0, base + 1), QPointF(w, base + 1));
    return pixmap;
}

} // namespace

QString VersionCaption()
{
    return QStringLiteral("Version %1.%2.%3")
        .arg(VersionRecord::Major)
        .arg(VersionRecord::Minor)
        .arg(VersionRecord::Revision);
}

SplashFace::SplashFace(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Frame1"));
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Sunken);

    auto* product = new QLabel(QStringLiteral("Quilo-16"), this);
    product->setObjectName(QStringLiteral("lblProductName"));
    product->setFont(ArialBold(32.25));

    auto* description = new QLabel(QStringLiteral("16-Channel Digital Pulse Processor"), this);
    description->setObjectName(QStringLiteral("lblCompanyProduct"));
    description->setFont(ArialBold(18));

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("imgLogo"));
    // The pixmap is drawn at the label's fixed size, so scaled contents never stretch it.
    const QSize logoSize(qc::TwipsToPixels(4095), qc::TwipsToPixels(1785));
    logo->setFixedSize(logoSize);
    logo->setScaledContents(true);
    logo->setPixmap(Logo(logoSize));

    lblVersion_ = new QLabel(this);
    lblVersion_->setObjectName(QStringLiteral("lblVersion"));
    lblVersion_->setFont(ArialBold(12));
    lblVersion_->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    // Fixed policy keeps the label at the size adjustSize gives it in Form_Load.
    lblVersion_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(qc::TwipsToPixels(240), qc::TwipsToPixels(120), qc::TwipsToPixels(240),
                             qc::TwipsToPixels(180));
    grid->addWidget(product, 0, 0, 1, 2);
    grid->addWidget(description, 1, 0, 1, 2);
    grid->addWidget(logo, 2, 0, Qt::AlignLeft | Qt::AlignBottom);
    grid->addWidget(lblVersion_, 2, 1, Qt::AlignRight | Qt::AlignBottom);
    // All spare height goes to the bottom row, which keeps the logo and version at the frame's
    // foot.
    grid->setRowStretch(2, 1);
}

void SplashFace::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // Only a release inside the frame counts, so a press dragged out of it does not close the
    // splash.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
}

frmSplash::frmSplash() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(formnames::frmSplash);
    // Closing by key or click also deletes the window.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(qc::TwipsToPixels(9690), qc::TwipsToPixels(4530));
    // Strong focus lets keyPressEvent receive keys.
    setFocusPolicy(Qt::StrongFocus);
    face_ = new SplashFace(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(qc::TwipsToPixels(90), qc::TwipsToPixels(60), qc::TwipsToPixels(90),
                               qc::TwipsToPixels(90));
    layout->addWidget(face_);
    connect(face_, &SplashFace::Clicked, this, &frmSplash::Frame1_Click);
    // Must run after face_ exists, since lblVersion() dereferences it.
    Form_Load();
}

void frmSplash::Form_Load()
{
    // Resizes the fixed-size label to fit the new text.
    lblVersion()->setText(VersionCaption());
    lblVersion()->adjustSize();
}

void frmSplash::keyPressEvent(QKeyEvent* event)
{
    // Any key is consumed and closes the splash.
    event->accept();
    close();
}

void frmSplash::Frame1_Click() { close(); }
