/*
 * A modal dialog that sends a chosen date and time through a serial port to the Vexa device, with
 * a choice of whether the device's realtime clock stamps the archive. RunModal stores the port,
 * loads the saved clock choice and resets both pickers to the computer's current time before
 * running the dialog. OK saves the choice, sends the moment built from the two pickers, reports
 * the outcome in a box and closes. SendClock needs the port set by RunModal; without one it
 * returns -1.
 */
#include "uFicConfigVexaDateTime.h"

#include "uBoxes.h"
#include "uCommitTexts.h"
#include "uDeviceFlows.h"
#include "uFormSupport.h"
#include "uLocalization.h"
#include "uMessageCodes.h"
#include "uQtSerialPort.h"
#include "uSerialPort.h"
#include "uTranslation.h"
#include "uWrapCheckBox.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTimeEdit>

#include <exception>

namespace {

// Sets the object name and returns the same pointer, so creating a widget and naming it fit in one
// expression.
template <class W> W* Named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Whatever way the flow is left, the buttons come back.
class TButtonsOff {
public:
    // Disables both buttons for its lifetime; the destructor enables them again however the scope
    // ends, including by an exception.
    TButtonsOff(QWidget& a, QWidget& b) : a_(a), b_(b)
    {
        a_.setEnabled(false);
        b_.setEnabled(false);
    }
    ~TButtonsOff()
    {
        a_.setEnabled(true);
        b_.setEnabled(true);
    }
    TButtonsOff(const TButtonsOff&) = delete;
    TButtonsOff& operator=(const TButtonsOff&) = delete;

private:
    QWidget& a_;
    QWidget& b_;
};

} // namespace

// Sizes and positions are fixed, and the English texts stand until ApplyLanguage replaces them
// with the interface language's.
TFicheConfigVexaDateTime::TFicheConfigVexaDateTime(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FicheConfigVexaDateTime"));
    setWindowTitle(QStringLiteral("Date & time"));
    setFont(SansSerifFont());
    setFixedSize(288, 126);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    const QDateTime now = QDateTime::currentDateTime();
    DateTimePicker1 = Named(new QDateEdit(now.date(), this), "DateTimePicker1");
    DateTimePicker1->setGeometry(10, 8, 132, 24);
    DateTimePicker1->setCalendarPopup(true);
    // Digits read the same in every interface language.
    DateTimePicker1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DateTimePicker2 = Named(new QTimeEdit(now.time(), this), "DateTimePicker2");
    DateTimePicker2->setGeometry(152, 8, 126, 24);
    DateTimePicker2->setDisplayFormat(QStringLiteral("HH:mm:ss"));

    cbUseVexaRealtimeClock =
        Named(new TWrapCheckBox(QStringLiteral("Use Vexa realtime clock to stamp archive"), this), "cbUseVexaRealtimeClock");
    // Room for three lines of the longest translations.
    cbUseVexaRealtimeClock->setGeometry(10, 36, 270, 48);

    BitBtn1 = Named(new QPushButton(QStringLiteral("OK"), this), "BitBtn1");
    BitBtn1->setGeometry(56, 89, 82, 29);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TFicheConfigVexaDateTime::BitBtn1Click);
    BitBtn2 = Named(new QPushButton(QStringLiteral("Cancel"), this), "BitBtn2");
    BitBtn2->setGeometry(150, 89, 82, 29);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFicheConfigVexaDateTime::ApplyLanguage(int code)
{
    ApplyCharset(*this, SansSerifFont(), LanguageCharset(code));
    setWindowTitle(MessageText(msg::DateWord) + QStringLiteral(" & ") + MessageText(msg::TimeWord));
    cbUseVexaRealtimeClock->setText(MessageText(msg::UseVexaClock));
    BitBtn1->setText(MessageText(msg::Ok));
    BitBtn2->setText(MessageText(msg::Cancel));
}

// The pickers are reset on every run, so a reopened dialog shows the current time rather than the
// last one chosen.
int TFicheConfigVexaDateTime::RunModal(ISerialPort& port)
{
    Port = &port;
    LoadClockSetting();
    const QDateTime now = QDateTime::currentDateTime();
    DateTimePicker1->setDate(now.date());
    DateTimePicker2->setTime(now.time());
    return exec();
}

void TFicheConfigVexaDateTime::LoadClockSetting() { cbUseVexaRealtimeClock->setChecked(LoadUseRealtimeClock()); }

void TFicheConfigVexaDateTime::SaveClockSetting() { SaveUseRealtimeClock(cbUseVexaRealtimeClock->isChecked()); }

QDateTime TFicheConfigVexaDateTime::Moment() const
{
    return QDateTime(DateTimePicker1->date(), DateTimePicker2->time());
}

// Each progress line is logged to the status category and then RepaintPending is called.
int TFicheConfigVexaDateTime::SendClock(bool* inUse)
{
    if (!Port)
        return -1;
    return ::SendClock(*Port, QString::fromStdString(Port->Name()), Moment(), cbUseVexaRealtimeClock->isChecked(),
                       [](const QString& line) {
                           qCInfo(lcStatus).noquote() << line;
                           RepaintPending();
                       },
                       inUse);
}

void TFicheConfigVexaDateTime::BitBtn1Click()
{
    // Saved before sending, so the choice is kept even when the send fails.
    SaveClockSetting();
    {
        TButtonsOff off(*BitBtn1, *BitBtn2);
        int r = -1;
        bool inUse = false;
        {
            // No hourglass over the box that waits for the user.
            TWaitCursor wait;
            try {
                r = SendClock(&inUse);
            } catch (const std::exception& e) {
                qCWarning(lcStatus).noquote() << e.what();
                r = -1;
            }
        }
        const QString name = Port ? QString::fromStdString(Port->Name()) : QString();
        // Special text only when the send returned -1 and a port is set: the in-use text if the
        // port was reported busy, otherwise an access hint. Any other result, or no port, leaves
        // it empty.
        const QString access = r != -1 || !Port ? QString()
                               : inUse          ? PortInUseText(ResolvePortName(name))
                                                : PortAccessHint(name);
        // Every result other than 0 is a failure; a non-empty access text replaces the generic
        // SettingsResultText(r, true).
        if (r != 0)
            Boxes().ErrorBox(MessageText(msg::ClockFailed) + QStringLiteral("\n") +
                             (access.isEmpty() ? SettingsResultText(r, true) : access));
        else
            Boxes().InformationBox(MessageText(msg::ClockSent));
    }
    // Reached after failures too, with the buttons already enabled again because the inner scope
    // has ended.
    accept();
}
