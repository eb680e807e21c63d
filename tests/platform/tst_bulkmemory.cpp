// Bulk blocks: aligned for huge pages, fully usable, and handed out again after their return.
#include <QtTest>

#include <cstdint>
#include <cstring>

#include "bulkmemory.h"

class TestBulkMemory : public QObject
{
    Q_OBJECT
private slots:
    void blocksAreAlignedAndReused();
};

void TestBulkMemory::blocksAreAlignedAndReused()
{
    char *a = static_cast<char *>(platform::takeBulkBlock());
    char *b = static_cast<char *>(platform::takeBulkBlock());
    QVERIFY(a && b && a != b);
    for (char *block : {a, b}) {
        QCOMPARE(reinterpret_cast<uintptr_t>(block) % (uintptr_t(2) << 20), uintptr_t(0));
        std::memset(block, 0x5A, platform::BulkBlockBytes); // every byte is ours
        QCOMPARE(block[platform::BulkBlockBytes - 1], char(0x5A));
    }
    platform::giveBulkBlock(b);
    QCOMPARE(platform::takeBulkBlock(), static_cast<void *>(b));
    platform::giveBulkBlock(a);
    platform::giveBulkBlock(b);
    platform::giveBulkBlock(nullptr);
}

QTEST_GUILESS_MAIN(TestBulkMemory)
#include "tst_bulkmemory.moc"
