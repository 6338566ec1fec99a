// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

// The base of a model built on SyncedListModel, as the class declaration names it. moc is given
// the Qt class instead: the template adds no meta-object of its own, and QML's type registration
// knows no template.
#ifdef Q_MOC_RUN
#define SYNCED_LIST_MODEL(Record) QAbstractListModel
#else
#define SYNCED_LIST_MODEL(Record) SyncedListModel<Record>
#endif

// A list model over records identified by a UUID `id`, brought up to date by comparing the list
// it shows with a new one: rows that went away are removed, new ones inserted, reordered ones
// moved and edited ones reported as changed. Views therefore see only fine-grained changes and
// keep their animations and scroll position. A change too large to describe row by row (a new
// search over thousands of resources) is told as all rows out and all new rows in, which views
// that reuse their row items handle without building new ones; nothing is ever reset.
template <typename Record> class SyncedListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    const QList<Record> &rows() const { return m_rows; }

protected:
    // True when the two versions of one record look the same in the view.
    virtual bool sameContent(const Record &a, const Record &b) const { return a == b; }

    // Beyond this many separate steps a change is no longer small.
    static constexpr int maxSteps = 64;

    // Returns true when the number of rows changed.
    bool sync(const QList<Record> &next)
    {
        const qsizetype before = m_rows.size();
        QSet<QUuid> wanted;
        wanted.reserve(next.size());
        for (const Record &record : next)
            wanted.insert(record.id);

        if (stepsNeeded(next, wanted) > maxSteps) {
            replaceAll(next);
            return m_rows.size() != before;
        }

        // 1. Remove what is gone, in ranges from the end so earlier rows keep their positions.
        for (qsizetype i = m_rows.size() - 1; i >= 0;) {
            if (wanted.contains(m_rows.at(i).id)) {
                --i;
                continue;
            }
            qsizetype first = i;
            while (first > 0 && !wanted.contains(m_rows.at(first - 1).id))
                --first;
            beginRemoveRows(QModelIndex(), int(first), int(i));
            m_rows.remove(first, i - first + 1);
            endRemoveRows();
            i = first - 1;
        }

        QSet<QUuid> present;
        present.reserve(m_rows.size());
        for (const Record &record : std::as_const(m_rows))
            present.insert(record.id);

        // 2. Walk the new order: keep, move up, or insert (runs of new records at once).
        for (qsizetype i = 0; i < next.size();) {
            const Record &want = next.at(i);
            if (i < m_rows.size() && m_rows.at(i).id == want.id) {
                if (!sameContent(m_rows.at(i), want)) {
                    m_rows[i] = want;
                    const QModelIndex at = index(int(i));
                    Q_EMIT dataChanged(at, at);
                } else {
                    m_rows[i] = want;
                }
                ++i;
                continue;
            }
            if (present.contains(want.id)) {
                qsizetype from = i + 1;
                while (m_rows.at(from).id != want.id)
                    ++from;
                beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(i));
                m_rows.move(from, i);
                endMoveRows();
                continue; // compared on the next pass through this position
            }
            qsizetype last = i;
            while (last + 1 < next.size() && !present.contains(next.at(last + 1).id))
                ++last;
            beginInsertRows(QModelIndex(), int(i), int(last));
            for (qsizetype k = i; k <= last; ++k) {
                m_rows.insert(k, next.at(k));
                present.insert(next.at(k).id);
            }
            endInsertRows();
            i = last + 1;
        }
        return m_rows.size() != before;
    }

    // Every row changed in the given roles (state read from outside the records).
    void touchAll(const QList<int> &roles)
    {
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), roles);
    }

private:
    // Everything out, everything in: two steps, whatever the size. Views that reuse their row
    // items take them back at once.
    void replaceAll(const QList<Record> &next)
    {
        if (!m_rows.isEmpty()) {
            beginRemoveRows(QModelIndex(), 0, int(m_rows.size()) - 1);
            m_rows.clear();
            endRemoveRows();
        }
        if (!next.isEmpty()) {
            beginInsertRows(QModelIndex(), 0, int(next.size()) - 1);
            m_rows = next;
            endInsertRows();
        }
    }

    // How many removals, insertions and moves sync() would make, counted up to maxSteps + 1.
    int stepsNeeded(const QList<Record> &next, const QSet<QUuid> &wanted) const
    {
        int steps = 0;
        QHash<QUuid, qsizetype> order;
        order.reserve(m_rows.size());
        bool inGap = false;
        for (const Record &record : m_rows) {
            const bool kept = wanted.contains(record.id);
            if (!kept && !inGap && ++steps > maxSteps)
                return steps;
            inGap = !kept;
            if (kept)
                order.insert(record.id, order.size());
        }
        // Records that keep their relative order need no move; each one that falls behind an
        // earlier one does (a close upper bound), and every run of new records is one insertion.
        qsizetype highest = -1;
        bool inRun = false;
        for (const Record &record : next) {
            const auto at = order.constFind(record.id);
            if (at == order.constEnd()) {
                if (!inRun && ++steps > maxSteps)
                    return steps;
                inRun = true;
                continue;
            }
            inRun = false;
            if (*at < highest) {
                if (++steps > maxSteps)
                    return steps;
            } else {
                highest = *at;
            }
        }
        return steps;
    }

    QList<Record> m_rows;
};
