/*
 * Stands in for the window alert presenter. Each open call stores the alert and its answer
 * callback in a shared record, and returns a handle that shares the same record. Through the
 * handle, the code under test updates or closes the alert, while the test reads the last alert and
 * answers it by button title, which runs the callback once. Destroying the handle marks the record
 * closed and drops the callback, so an alert closed by its owner can no longer be answered.
 */
#pragma once

// Window alerts recorded instead of shown; the test answers an open one when it likes.

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/desktop/window_alert_presenter.h"

namespace tovalune::test {

class RecordingWindowAlerts final : public platform::WindowAlertPresenter {
public:
    struct Record {
        platform::WindowAlert alert;
        Answer answer;
        // Set to false when the alert is answered or when its handle is destroyed.
        bool isOpen = true;
    };

    std::unique_ptr<platform::OpenWindowAlert> open(QWidget&, const platform::WindowAlert& alert,
                                                    Answer answer) override
    {
        // The record is shared by this list and the handle, so it lives as long as either of them.
        records_.push_back(std::make_shared<Record>(Record{alert, std::move(answer)}));
        return std::make_unique<Handle>(records_.back());
    }

    std::size_t count() const { return records_.size(); }
    // The alert opened last, as it reads now.
    const platform::WindowAlert& last() const { return lastRecord().alert; }
    bool isLastOpen() const { return !records_.empty() && records_.back()->isOpen; }

    // Chooses the button with this title in the last alert (none: closes it unanswered).
    void choose(const std::string& title)
    {
        Record& record = lastRecord();
        std::optional<std::size_t> index;
        for (std::size_t i = 0; i < record.alert.buttons.size(); ++i) {
            // If several buttons share a title, the last one wins.
            if (record.alert.buttons[i].title == title)
                index = i;
        }
        if (!index)
            throw std::logic_error("no such button: " + title);
        answer(record, index);
    }

private:
    class Handle final : public platform::OpenWindowAlert {
    public:
        explicit Handle(std::shared_ptr<Record> record) : record_(std::move(record)) {}
        ~Handle() override
        {
            record_->isOpen = false;
            // Drops the callback, so it cannot run, and nothing it captured is kept alive, once
            // the alert's owner has let go.
            record_->answer = nullptr;
        }
        void update(const platform::WindowAlert& alert) override { record_->alert = alert; }

    private:
        std::shared_ptr<Record> record_;
    };

    Record& lastRecord() const
    {
        if (records_.empty() || !records_.back())
            throw std::logic_error("no alert was opened");
        return *records_.back();
    }

    static void answer(Record& record, std::optional<std::size_t> index)
    {
        if (!record.isOpen || !record.answer)
            throw std::logic_error("the alert is not open");
        record.isOpen = false;
        // Clears the callback before calling it, so a second answer, even one made from inside the
        // callback, throws instead of running the callback twice.
        auto answer = std::exchange(record.answer, nullptr);
        answer(index);
    }

    std::vector<std::shared_ptr<Record>> records_;
};

} // namespace tovalune::test
