// SPDX-License-Identifier: MIT
// Question boxes: a message box with two buttons of the caller's words,
// opened without waiting, whose answer the caller waits for with a time limit
// of its own and which may be answered from another thread as well.
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <condition_variable>
#include <map>
#include <memory>

#include "platform/base/mutex.h"
#include "platform/window/internal/message_boxes.h"
#include "platform/window/internal/question_boxes.h"
#include "platform/window/internal/ui_thread.h"

namespace {

struct Question {
    Mutex lock;
    std::condition_variable answered;
    int answer GUARDED_BY(lock) = 0; // 0 until the first answer
    bool inFront GUARDED_BY(lock) = false;
    QPointer<QMessageBox> box; // UI thread
};

Mutex s_lock;
std::map<uintptr_t, std::shared_ptr<Question>> s_questions GUARDED_BY(s_lock);
uintptr_t s_next GUARDED_BY(s_lock) = 1;

std::shared_ptr<Question> Find(HQUESTIONBOX handle) {
    MutexLock guard(s_lock);
    auto it = s_questions.find(reinterpret_cast<uintptr_t>(handle));
    return it == s_questions.end() ? nullptr : it->second;
}

// The first answer stands; false for any later one.
bool Settle(Question& q, int answer) {
    MutexLock guard(q.lock);
    if (q.answer != 0)
        return false;
    q.answer = answer;
    q.answered.notify_all();
    return true;
}

// UI thread: closes a box that is still open; its end forgets it.
void CloseBox(const std::shared_ptr<Question>& q) {
    PostToUiThread([q] {
        if (q->box)
            q->box->done(0);
    });
}

// F1 and F2 press the left and the right button, as the soft keys below a
// box do on the handheld.
class SoftKeysPressButtons : public QObject {
  public:
    SoftKeysPressButtons(QPushButton* left, QPushButton* right, QObject* parent)
        : QObject(parent), left_(left), right_(right) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        QPushButton* button = key->key() == Qt::Key_F1   ? left_.data()
                              : key->key() == Qt::Key_F2 ? right_.data()
                                                         : nullptr;
        if (!button || key->isAutoRepeat())
            return false;
        button->click();
        return true;
    }

  private:
    QPointer<QPushButton> left_, right_;
};

// UI thread: the box, shown and counted among the open message boxes.
void Show(const QUESTIONBOXW& question, const std::shared_ptr<Question>& q) {
    int id = 0;
    QMessageBox* box = MakeMessageBox(question.hwndOwner, question.pszText, question.pszCaption,
                                      MB_ICONQUESTION, &id);
    box->setStandardButtons(QMessageBox::NoButton);
    // One role for both keeps them in this order, left to right, in every style.
    QPushButton* yes =
        box->addButton(QString::fromWCharArray(question.pszYes), QMessageBox::ActionRole);
    QPushButton* no =
        box->addButton(QString::fromWCharArray(question.pszNo), QMessageBox::ActionRole);
    box->setDefaultButton(yes);
    box->setEscapeButton(no);
    // Each descendant gets the keys first: the filter watches them all.
    auto* keys = new SoftKeysPressButtons(yes, no, box);
    box->installEventFilter(keys);
    for (QWidget* child : box->findChildren<QWidget*>())
        child->installEventFilter(keys);
    QPointer<QPushButton> yesButton = yes;
    QObject::connect(box, &QMessageBox::finished, box, [q, box, yesButton, id] {
        // Closed by the program, the box gives no answer of its own.
        QAbstractButton* clicked = box->clickedButton();
        if (clicked)
            Settle(*q, clicked == yesButton ? IDYES : IDNO);
        ForgetMessageBox(id);
        box->deleteLater();
    });
    q->box = box;
    {
        MutexLock guard(q->lock);
        q->inFront = QApplication::activeWindow() != nullptr;
    }
    box->open();
}

} // namespace

bool QuestionBoxOpenedInFront(HQUESTIONBOX box, bool* known) {
    std::shared_ptr<Question> q = Find(box);
    *known = q != nullptr;
    if (!q)
        return false;
    MutexLock guard(q->lock);
    return q->inFront;
}

HQUESTIONBOX OpenQuestionBoxW(const QUESTIONBOXW* question) {
    if (!question || question->cbSize != sizeof(QUESTIONBOXW) || !question->pszText ||
        !question->pszCaption || !question->pszYes || !question->pszNo)
        return nullptr;
    if (!QCoreApplication::instance())
        return nullptr;
    std::shared_ptr<Question> q;
    uintptr_t handle;
    try {
        q = std::make_shared<Question>();
        MutexLock guard(s_lock);
        handle = s_next++;
        s_questions.emplace(handle, q);
    } catch (...) {
        return nullptr;
    }
    bool shown = false;
    RunOnUiThread([&] {
        try {
            Show(*question, q);
            shown = true;
        } catch (...) {
        }
    });
    HQUESTIONBOX box = reinterpret_cast<HQUESTIONBOX>(handle);
    if (!shown) {
        CloseQuestionBox(box);
        return nullptr;
    }
    return box;
}

int WaitQuestionBox(HQUESTIONBOX box, DWORD milliseconds) {
    std::shared_ptr<Question> q = Find(box);
    if (!q)
        return 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    MutexLock guard(q->lock);
    while (q->answer == 0)
        if (!guard.WaitUntil(q->answered, until))
            return q->answer != 0 ? q->answer : MB_TIMEDOUT;
    return q->answer;
}

BOOL AnswerQuestionBox(HQUESTIONBOX box, int answer) {
    if (answer != IDYES && answer != IDNO)
        return FALSE;
    std::shared_ptr<Question> q = Find(box);
    if (!q || !Settle(*q, answer))
        return FALSE;
    CloseBox(q);
    return TRUE;
}

BOOL CloseQuestionBox(HQUESTIONBOX box) {
    std::shared_ptr<Question> q;
    {
        MutexLock guard(s_lock);
        auto it = s_questions.find(reinterpret_cast<uintptr_t>(box));
        if (it == s_questions.end())
            return FALSE;
        q = std::move(it->second);
        s_questions.erase(it);
    }
    CloseBox(q);
    return TRUE;
}
