// The hidden form StatusPics ("Status Pictures", never shown): the pictures GreenSquare, RedSquare
// and GraySquare, 240 x 240 twips each, that the status bars show.
#pragma once
#include <QPixmap>
#include <QWidget>

class QLabel;

class StatusPics : public QWidget
{
    Q_OBJECT
public:
    StatusPics();

    QPixmap GreenSquare() const;
    QPixmap RedSquare() const;
    QPixmap GraySquare() const;

    // Registers the form under its name, as a hidden helper form.
    static void Register();
    // The pictures of the loaded form (loading it when needed).
    static StatusPics* Get();

private:
    QLabel* green_;
    QLabel* red_;
    QLabel* gray_;
};
