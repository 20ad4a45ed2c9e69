#pragma once

#include "core/ConfirmationNoteReader.h"
#include "core/GoodsLine.h"
#include "core/KestrelSettingsValues.h"
#include "core/PurchaseRecord.h"
#include "core/VisitorEntry.h"

#include <QString>
#include <functional>

class PurchaseRecordStore;

// A stored purchase record turned back into the sale that the main window holds: looked at or
// modified (mode 1), the model of a cancellation record (mode 0) or of a new sale (mode 2).
// The record is read whole before anything is handed back, so a failed read changes nothing.
class SaleRecall {
public:
    enum class Mode { Cancellation = 0, LookOrModify = 1, Reuse = 2 };

    // The window's form modes, as SendFlagLabel shows them.
    static inline const QString kNew = QStringLiteral("新規");
    static inline const QString kModify = QStringLiteral("修正");
    static inline const QString kLook = QStringLiteral("確認");
    static inline const QString kCancel = QStringLiteral("取消");
    static inline const QString kNoSendNo = QStringLiteral("New");

    struct Sale {
        QString formMode;
        QString masterSer; // MasterSerLabel once loaded; empty in modes 0 and 2
        QString sendNo; // sendNoLEdit: the stored number in mode 1, else "New"
        QString httpStatus;
        VisitorEntry entry; // texts trimmed; the note without its confirmation text
        NoteConfirmation confirmation;
        GoodsLines lines; // to be confirmed in order; negated in a cancellation
        qint64 total = 0; // the lines' amounts
    };

    struct Outcome {
        enum class Result { Loaded, NotFound, Refused, Failed };
        Result result = Result::NotFound;
        QString message; // the refusal or the failure
        Sale sale;
        bool loaded() const { return result == Result::Loaded; }
    };

    SaleRecall(const PurchaseRecordStore &store, DbMode mode);

    // Reads the record of `key` (its MASTER_SER, or its SENDNO) and turns it into the sale of
    // `mode`; `counted` gets the number of detail rows once the header is read.
    Outcome recall(const QString &key, Mode mode, bool byMasterSer,
        const std::function<void(int rows)> &counted = {}) const;

    // The refusal of `mode` for a stored record, or empty when it may be recalled so.
    static QString refusal(const PurchaseRecord &record, Mode mode, DbMode dbMode);
    // The sale of a stored record in `mode` (one that refusal lets through).
    static Sale saleOf(const PurchaseRecord &record, Mode mode, DbMode dbMode);

    static QString notAcceptedText();
    static QString cancellationRecordText();
    static QString reuseWarningText();

private:
    const PurchaseRecordStore &m_store;
    DbMode m_mode;
};
