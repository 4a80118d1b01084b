#pragma once

// A main window over a temporary program folder with a small methodology
// template, reference lists and site configuration, for the information page.

#include "card/CardFixture.h"
#include "data/AtomicFile.h"
#include "support/TestSupport.h"
#include "ui/DateEdit.h"
#include "ui/InfoPage.h"
#include "ui/MainForm.h"
#include "ui/Platform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace limentor::test {

class InfoPageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.write(QStringLiteral("Files/DefaultSettings.xml"), cardTemplateXml());
        folder.write(QStringLiteral("Files/lists.txt"),
                     "\xEF\xBB\xBF[discipline]\r\nМатематика\r\nФизика\r\n[area]\r\nСеверный\r\nЦентральный\r\n");
        folder.write(QStringLiteral("config.ini"), "[place]\r\nschool=\r\narea=Центральный\r\n");
        m_previousOpen = setOpenFileHandler([this](const OpenFileRequest& request) {
            requests.append(request);
            return chosenFile;
        });
        form = std::make_unique<TMainForm>(folder.path());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    void TearDown() override
    {
        form->hide();
        form.reset();
        setOpenFileHandler(std::move(m_previousOpen));
        setWriteFaultForTests(QString());
    }

    template <typename T>
    T* control(const char* name)
    {
        T* w = form->gb_info->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* edit(const char* name) { return control<QLineEdit>(name); }
    QComboBox* list(const char* name) { return control<QComboBox>(name); }
    DateEdit* date(const char* name) { return control<DateEdit>(name); }
    QPushButton* button(const char* name) { return control<QPushButton>(name); }
    QCheckBox* consent() { return control<QCheckBox>("personal_data"); }
    InfoPage& page() { return *form->info(); }

    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    // Types any text, Cyrillic too, one key at a time.
    static void keys(QWidget* w, const QString& text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
    void type(const char* name, const QString& text)
    {
        QLineEdit* e = edit(name);
        e->setFocus();
        keys(e, text);
    }
    // Picks an item of a drop-down with the keyboard, as a user would.
    void pick(const char* name, const QString& item)
    {
        QComboBox* box = list(name);
        const int target = box->findText(item);
        ASSERT_GE(target, 0) << item.toStdString();
        box->setFocus();
        if (box->currentIndex() < 0)
            QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() < target)
            QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > target)
            QTest::keyClick(box, Qt::Key_Up);
    }

    // Fills every required editor through the keyboard and the mouse.
    void typeTeacher()
    {
        type("lastname", QStringLiteral("Петрова"));
        type("firstname", QStringLiteral("Анна"));
        type("fathername", QStringLiteral("Сергеевна"));
        pick("discipline", QStringLiteral("Математика"));
        DateEdit* now = date("dt_now");
        now->setFocus();
        keys(now, QStringLiteral("01092024"));
        type("number_school", QStringLiteral("17"));
        pick("areaname", QStringLiteral("Северный"));
    }

    TempFolder folder;
    ScriptedMessages messages;
    std::unique_ptr<TMainForm> form;
    QString chosenFile;
    QList<OpenFileRequest> requests;

private:
    OpenFileHandler m_previousOpen;
};

} // namespace limentor::test
