#pragma once
// The feedback window: the user marks "I like it!" or "I dislike it!", writes a message, may
// add an e-mail address and sends it all to the maker's feedback service. Shown modally; it
// deletes itself when it closes.
#include "web/PostForm.h"
#include "web/core/ServiceAddress.h"

#include <QDialog>
#include <QString>
#include <memory>
#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace voxmira {

struct FeedbackSending;

// Where and how the feedback goes; tests point it at loopback servers.
struct FeedbackSetup {
    std::string appTitle;     // "appname="
    std::string versionText;  // "version="
    std::string site;         // host of the maker's site, optionally with ":port"
    int timeoutMs = FeedbackTimeoutMs;  // per phase of each attempt
    PostFormOptions transport;
    std::shared_ptr<FormPoster> http = std::make_shared<FormPosterNone>();  // the platform's HTTP client
};

class TFeedbackForm : public QDialog {
    Q_OBJECT
public:
    TFeedbackForm(FeedbackSetup setup, const QString& productName, QWidget* parent = nullptr);
    ~TFeedbackForm() override;

    // The handlers, public so that tests can drive them.
    void Image1Click();
    void Image2Click();
    void BitBtn1Click();

    // A send is on its way: the window takes no input until its answer is shown.
    bool isSending() const { return m_sending != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void buildLayout();
    void choose(QFrame* chosen, QFrame* other);
    bool isChosen(const QFrame* panel) const;
    void limitMemoLength();
    void pollSending();
    void finishSending(bool received);

    FeedbackSetup m_setup;
    QString m_productName;
    std::shared_ptr<FeedbackSending> m_sending;  // shared with the worker while a send runs
    QTimer* m_sendPoll = nullptr;
    bool m_trimmingMemo = false;

    // Layout; object names are the controls' layout names.
    QFrame* Panel4 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Panel4Caption = nullptr;
    QFrame* Panel5 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Panel5Caption = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
};

} // namespace voxmira
