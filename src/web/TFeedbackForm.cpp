/*
 * Shows the feedback window and sends what the user enters. Clicks on the two face panels arrive
 * through eventFilter and set the rating, which is kept in the panels' colours. The Send button
 * checks the input, then hands the request to a worker thread, while a timer on the window's
 * thread polls the shared state. Until pollSending sees the answer, m_sending is set, input to the
 * program is swallowed and the window refuses to close. The worker never touches the window or its
 * widgets.
 */
#include "web/TFeedbackForm.h"

#include "ui/WindowLook.h"

#include "language/Language.h"
#include "language/TranslatedMessageDlg.h"
#include "web/core/EmailAddress.h"
#include "web/core/FeedbackRequest.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>

namespace voxmira {

// What the sending worker and the window share. The worker writes received and only then sets
// done (release); the window reads received only after it has seen done (acquire).
struct FeedbackSending {
    std::atomic<bool> done{false};
    bool received = false;
};

namespace {

constexpr int ClientWidth = 525;
constexpr int ClientHeight = 326;
// Counted in UTF-16 units, as QTextDocument counts.
constexpr int MemoMaxLength = 10000;
constexpr int EmailMaxLength = 100;
constexpr int SendPollMs = 20;

// The English captions are both the keys for Translate and the rating put into the request, so a
// new wording changes both.
const QString LikeCaption = QStringLiteral("I like it!");
const QString DislikeCaption = QStringLiteral("I dislike it!");

// The panels' pictures: a smiling and a frowning face on a transparent ground.
QPixmap facePicture(bool smiling)
{
    constexpr int Size = 64;  // drawn large, shown stretched to 32 x 32
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 3));
    p.setBrush(smiling ? QColor(255, 204, 51) : QColor(160, 190, 230));
    // The outline is 3 wide and centred on the ellipse's edge, so with an inset of 3 it stays 1.5
    // clear of the picture's border.
    p.drawEllipse(QRectF(3, 3, Size - 6, Size - 6));
    p.setBrush(QColor(60, 60, 60));
    p.drawEllipse(QPointF(22, 25), 4, 5);
    p.drawEllipse(QPointF(42, 25), 4, 5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(60, 60, 60), 4, Qt::SolidLine, Qt::RoundCap));
    QPainterPath mouth;
    if (smiling) {
        mouth.moveTo(18, 40);
        // y grows downwards, so a control point at 54 pulls the middle of the curve down from 40
        // to 47, a smile. The other mouth bends up from 49 to 42.5.
        mouth.quadTo(32, 54, 46, 40);
    } else {
        mouth.moveTo(18, 49);
        mouth.quadTo(32, 36, 46, 49);
    }
    p.drawPath(mouth);
    return pixmap;
}

// Tells the events that are held back during a send from those that must go on. Painting, timers
// and the like are not listed, so the windows still redraw and the poll timer still fires.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    // Qt sends this one ahead of a key press to ask whether a widget wants the key for itself, so
    // it is listed beside KeyPress.
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

TFeedbackForm::TFeedbackForm(FeedbackSetup setup, const QString& productName, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_setup(std::move(setup)), m_productName(productName)
{
    setObjectName(QStringLiteral("FeedbackForm"));
    // The window deletes itself once closed, so it has to be created with new, and a caller must
    // not rely on its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(tahoma(11));
    setFixedSize(ClientWidth, ClientHeight);
    buildLayout();

    m_sendPoll = new QTimer(this);
    m_sendPoll->setInterval(SendPollMs);
    connect(m_sendPoll, &QTimer::timeout, this, &TFeedbackForm::pollSending);
    connect(BitBtn1, &QPushButton::clicked, this, &TFeedbackForm::BitBtn1Click);
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TFeedbackForm::limitMemoLength);
    // A mouse event goes first to the innermost widget under the pointer, so a panel, its picture
    // and its caption are each watched. The casts give the list one element type.
    for (QObject* part : {static_cast<QObject*>(Panel4), static_cast<QObject*>(Image1),
                          static_cast<QObject*>(Panel4Caption), static_cast<QObject*>(Panel5),
                          static_cast<QObject*>(Image2), static_cast<QObject*>(Panel5Caption),
                          static_cast<QObject*>(Memo1), static_cast<QObject*>(Edit1), static_cast<QObject*>(BitBtn1)})
        part->installEventFilter(this);
    // Comes after buildLayout, as it writes into the widgets made there.
    FormCreate();
}

TFeedbackForm::~TFeedbackForm()
{
    // Destroyed in the middle of a send (the program ends): the worker finishes on its own.
    if (m_sending) {
        qApp->removeEventFilter(this);
        // The override cursor belongs to the whole program and would stay busy after the window is
        // gone.
        QApplication::restoreOverrideCursor();
    }
}

// Stacks the strips from top to bottom. The fixed ones take 46 + 30 + 40 = 116 of the 326 pixels;
// the two labels take what they need and the memo gets the rest.
void TFeedbackForm::buildLayout()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* topStrip = new QWidget(this);
    topStrip->setObjectName(QStringLiteral("Panel1"));
    topStrip->setFixedHeight(46);
    auto* top = new QHBoxLayout(topStrip);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    // Builds one face panel in its unchosen look, raised and in the button colour. The picture and
    // the caption are handed back through the reference parameters, as eventFilter and FormCreate
    // need them.
    auto makePanel = [&](const char* name, const char* imageName, QLabel*& image, QLabel*& caption, bool smiling) {
        auto* panel = new QFrame(topStrip);
        panel->setObjectName(QString::fromLatin1(name));
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setLineWidth(1);
        // The face colour is painted by the panel itself, so the style cannot recolour it.
        panel->setAutoFillBackground(true);
        panel->setBackgroundRole(QPalette::Window);
        QPalette pal = panel->palette();
        // Any colour but Highlight means "not chosen" to isChosen; choose puts this same colour
        // back when the other panel is taken.
        pal.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
        pal.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
        panel->setPalette(pal);
        panel->setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(6, 0, 6, 0);
        row->setSpacing(0);
        image = new QLabel(panel);
        image->setObjectName(QString::fromLatin1(imageName));
        image->setFixedSize(32, 32);
        // Halves the 64 pixel picture to the label's 32.
        image->setScaledContents(true);
        image->setPixmap(facePicture(smiling));
        row->addWidget(image, 0, Qt::AlignVCenter);
        caption = new QLabel(panel);
        caption->setObjectName(QString::fromLatin1(name) + QStringLiteral("Caption"));
        caption->setFont(tahoma(16));
        caption->setAlignment(Qt::AlignCenter);
        row->addWidget(caption, 1);
        return panel;
    };
    Panel4 = makePanel("Panel4", "Image1", Image1, Panel4Caption, true);
    Panel5 = makePanel("Panel5", "Image2", Image2, Panel5Caption, false);
    // Leaves 525 - 256 = 269 pixels for the other panel, which takes the stretch.
    Panel5->setFixedWidth(256);
    top->addWidget(Panel4, 1);
    top->addWidget(Panel5);
    outer->addWidget(topStrip);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(tahoma(16));
    Label1->setContentsMargins(3, 3, 3, 3);
    outer->addWidget(Label1);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(tahoma(13, true));
    Label2->setContentsMargins(3, 3, 3, 3);
    outer->addWidget(Label2);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(tahoma(13));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab goes on to the next field and types no tab character into the text.
    Memo1->setTabChangesFocus(true);
    outer->addWidget(Memo1, 1);

    auto* emailStrip = new QWidget(this);
    emailStrip->setObjectName(QStringLiteral("Panel2"));
    emailStrip->setFixedHeight(30);
    auto* emailRow = new QHBoxLayout(emailStrip);
    emailRow->setContentsMargins(0, 0, 0, 0);
    emailRow->setSpacing(0);
    Label3 = new QLabel(emailStrip);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(tahoma(13));
    Label3->setContentsMargins(3, 3, 3, 3);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    emailRow->addWidget(Label3);
    Edit1 = new QLineEdit(emailStrip);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFont(tahoma(13));
    Edit1->setMaxLength(EmailMaxLength);
    emailRow->addWidget(Edit1, 1);
    outer->addWidget(emailStrip);

    auto* buttonStrip = new QWidget(this);
    buttonStrip->setObjectName(QStringLiteral("Panel3"));
    buttonStrip->setFixedHeight(40);
    auto* buttonRow = new QHBoxLayout(buttonStrip);
    buttonRow->setContentsMargins(3, 3, 3, 3);
    buttonRow->addStretch(1);
    BitBtn1 = new QPushButton(buttonStrip);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setFont(tahoma(13, true));
    BitBtn1->setFixedSize(180, 34);
    // Not the window's default button: Enter in the e-mail box must not send.
    BitBtn1->setAutoDefault(false);
    BitBtn1->setDefault(false);
    // The picture sits 3 px from the button's left edge, apart from the centred caption.
    auto* glyph = new QLabel(BitBtn1);
    glyph->setObjectName(QStringLiteral("BitBtn1Glyph"));
    // A click on the picture goes through to the button beneath it.
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    glyph->setPixmap(QIcon::fromTheme(QStringLiteral("mail-send"), QIcon(QStringLiteral(":/icons/feedback.svg")))
                         .pixmap(24, 24));
    // Centred in the button's height: (34 - 24) / 2 = 5 pixels from the top.
    glyph->setGeometry(3, (34 - 24) / 2, 24, 24);
    buttonRow->addWidget(BitBtn1, 0, Qt::AlignVCenter);
    outer->addWidget(buttonStrip);
}

// Sets all visible texts in the language in force when the window is created.
void TFeedbackForm::FormCreate()
{
    setWindowTitle(m_productName + u' ' + Translate(QStringLiteral("feedback")));
    Label1->setText(Translate(QStringLiteral("We would really appreciate your feedback.")));
    Label2->setText(Translate(QStringLiteral("What did you like or dislike?")));
    Label3->setText(Translate(QStringLiteral("Include my e-mail:")));
    BitBtn1->setText(Translate(QStringLiteral("Send")));
    Panel4Caption->setText(Translate(LikeCaption));
    Panel5Caption->setText(Translate(DislikeCaption));
}

void TFeedbackForm::showEvent(QShowEvent* event)
{
    // A spontaneous event comes from the window system, as when a minimized window is restored;
    // the window then stays where the user put it.
    if (!event->spontaneous()) {
        // Centred on the screen, as the window opens.
        if (QScreen* s = screen()) {
            QRect frame(QPoint(0, 0), frameGeometry().size());
            // Uses the whole screen, task bar included. A frame of 525 x 326 on a screen of 1920 x
            // 1080 at the origin gets its corner at (697, 377).
            frame.moveCenter(s->geometry().center());
            move(frame.topLeft());
        }
    }
    QDialog::showEvent(event);
}

// The panel's colour is the only record of the choice. Code that recolours a panel therefore
// changes the rating that is sent.
bool TFeedbackForm::isChosen(const QFrame* panel) const
{
    return panel->palette().color(QPalette::Window) == QApplication::palette().color(QPalette::Highlight);
}

// Marks one panel and unmarks the other, so at most one is chosen. A second click on the chosen
// panel changes nothing: once made, a choice can be switched but not taken back.
void TFeedbackForm::choose(QFrame* chosen, QFrame* other)
{
    const QPalette app = QApplication::palette();
    if (!isChosen(chosen)) {
        QPalette pal = chosen->palette();
        pal.setColor(QPalette::Window, app.color(QPalette::Highlight));
        pal.setColor(QPalette::WindowText, app.color(QPalette::HighlightedText));
        chosen->setPalette(pal);
        chosen->setFrameShadow(QFrame::Sunken);
    }
    if (isChosen(other)) {
        QPalette pal = other->palette();
        pal.setColor(QPalette::Window, app.color(QPalette::Button));
        pal.setColor(QPalette::WindowText, app.color(QPalette::WindowText));
        other->setPalette(pal);
        other->setFrameShadow(QFrame::Raised);
    }
}

void TFeedbackForm::Image1Click()
{
    choose(Panel4, Panel5);
}

void TFeedbackForm::Image2Click()
{
    choose(Panel5, Panel4);
}

void TFeedbackForm::limitMemoLength()
{
    // Removing text below emits textChanged again, which would come back in here in the middle of
    // the trimming.
    if (m_trimmingMemo)
        return;
    // The document counts one closing paragraph separator that the user did not type, hence the -
    // 1.
    const int excess = int(Memo1->document()->characterCount() - 1) - MemoMaxLength;
    if (excess <= 0)
        return;
    // Drop what was just typed or pasted beyond the limit: the characters before the cursor.
    m_trimmingMemo = true;
    QTextCursor cursor = Memo1->textCursor();
    // Five characters pasted at position 100 into 9998 give 10003, so the excess is 3 and the
    // cursor stands at 105: 102 to 105 go, and the text behind the cursor stays. With fewer than
    // excess characters before the cursor, the cut is made at the end of the text instead.
    const int end = cursor.position() >= excess ? cursor.position() : Memo1->document()->characterCount() - 1;
    cursor.setPosition(end - excess);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    Memo1->setTextCursor(cursor);
    m_trimmingMemo = false;
}

// Checks the input, then starts the send. The message is required and is checked first; the e-mail
// may be empty but must be valid if given; the rating may be missing, in which case both of its
// texts stay empty. A refused input leaves the window open with the focus on the field at fault.
void TFeedbackForm::BitBtn1Click()
{
    if (m_sending)
        return;
    QString english;
    QString shown;
    if (isChosen(Panel4)) {
        english = LikeCaption;
        shown = Panel4Caption->text();
    } else if (isChosen(Panel5)) {
        english = DislikeCaption;
        shown = Panel5Caption->text();
    }
    const std::string message = Memo1->toPlainText().toStdString();
    // Trimmed for this test only; the request is built from the message as typed.
    if (TrimFeedbackText(message).empty()) {
        Memo1->setFocus();
        QApplication::beep();
        return;
    }
    const std::string email = TrimFeedbackText(Edit1->text().toStdString());
    if (!email.empty() && !IsValidEmail(email)) {
        Edit1->setFocus();
        TranslatedMessageDlg(Translate(QStringLiteral("Invalid e-mail address!")), MsgDlgType::Error, MsgDlgBtn::OK,
                             {}, Translate(QStringLiteral("Failure")), this);
        return;
    }

    // The request runs on a worker, so that the main window's reading and magnifying go on;
    // for the user this window is busy exactly as if it waited: the busy cursor shows and no
    // input reaches the program until the answer is shown.
    auto sending = std::make_shared<FeedbackSending>();
    // From here on m_sending, the busy cursor and the application-wide filter belong together.
    // pollSending undoes all three, or the destructor the latter two, so nothing may return early
    // between here and the poll.
    m_sending = sending;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    qApp->installEventFilter(this);
    try {
        std::vector<std::string> fields = buildFeedbackRequest(
            m_setup.appTitle, m_setup.versionText,
            FeedbackText(english.toStdString(), shown.toStdString(), message), email);
        // Captures copies and the shared state but not this, since the window may be destroyed
        // while the worker is still posting.
        startPostThread(m_setup.http, [sending, setup = m_setup, fields = std::move(fields)] {
            bool received = false;
            try {
                received = SendFeedback(
                    [&setup](const std::string& address, const std::vector<std::string>& f, int timeoutMs) {
                        return setup.http->PostForm(address, f, timeoutMs, setup.transport);
                    },
                    setup.site, fields, setup.timeoutMs);
            } catch (...) {
                received = false;
            }
            sending->received = received;
            sending->done.store(true, std::memory_order_release);
        });
    } catch (...) {
        sending->received = false;
        sending->done.store(true, std::memory_order_release);
    }
    // Started before the direct call, because that call stops the timer if the send is already
    // over. In the other order a failed start would leave the timer running. The direct call
    // reports such a failure without waiting for the first tick.
    m_sendPoll->start();
    pollSending();
}

// Runs on the window's thread at every tick and returns at once until the worker is done.
void TFeedbackForm::pollSending()
{
    if (!m_sending || !m_sending->done.load(std::memory_order_acquire))
        return;
    // Copied before the reset below, which may free the shared state.
    const bool received = m_sending->received;
    m_sendPoll->stop();
    qApp->removeEventFilter(this);
    // Must be done before finishSending: its message box needs the user's input, and close() is
    // refused for as long as m_sending is set.
    m_sending.reset();
    // Back to the default cursor before any box shows.
    QApplication::restoreOverrideCursor();
    finishSending(received);
}

// Success closes the window, which also deletes it. After a failure it stays open with everything
// typed, so that the user can send again.
void TFeedbackForm::finishSending(bool received)
{
    if (received) {
        TranslatedMessageDlg(Translate(QStringLiteral("Your feedback is received.")) + QStringLiteral("\n\n") +
                                 Translate(QStringLiteral("Thank you!")),
                             MsgDlgType::Information, MsgDlgBtn::OK, {}, Translate(QStringLiteral("Success")), this);
        close();
        return;
    }
    TranslatedMessageDlg(Translate(QStringLiteral("Something went wrong. Your feedback could not be delivered.")) +
                             QStringLiteral("\n\n") + Translate(QStringLiteral("Please try again later.")),
                         MsgDlgType::Error, MsgDlgBtn::OK, {}, Translate(QStringLiteral("Failure")), this);
}

// Serves two installations: on the window's own parts for its whole life, and on the application
// during a send, when it sees the events of every window. Returning true ends an event's delivery.
bool TFeedbackForm::eventFilter(QObject* watched, QEvent* event)
{
    // While a send is on its way no input reaches any window of the program.
    if (m_sending && isUserInput(event->type()))
        return true;
    // Escape is caught at the fields, before they handle the key themselves, and goes through
    // close() and thus closeEvent.
    if (event->type() == QEvent::KeyPress && (watched == Memo1 || watched == Edit1 || watched == BitBtn1) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The position is relative to the watched widget, so it is tested against that widget's
        // own rectangle. A press that is dragged off before the release chooses nothing.
        const bool inside = widget && widget->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (inside && (watched == Panel4 || watched == Image1 || watched == Panel4Caption)) {
            Image1Click();
            return true;
        }
        if (inside && (watched == Panel5 || watched == Image2 || watched == Panel5Caption)) {
            Image2Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Needed besides the event filter: a close request from the title bar arrives as a close event,
// which isUserInput does not list. Ignoring it also keeps WA_DeleteOnClose from deleting the
// window in the middle of a send.
void TFeedbackForm::closeEvent(QCloseEvent* event)
{
    // The window waits for its answer before it goes.
    if (m_sending) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace voxmira
