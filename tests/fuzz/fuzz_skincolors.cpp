// A skin's "skin.xml" read as the program reads it at start, its variables put into a style
// sheet and its colours taken.
#include "qtharness.h"
#include "skincolors.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qtharness::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    resetSkinTables();
    qtharness::write(QStringLiteral("skin.xml"), data, size);
    loadSkinColors(qtharness::path(QStringLiteral("skin.xml")));
    QString sheet = QStringLiteral("QWidget { color: @Text; background: @CtrlBack; image: url(@skinpath/a.png); }");
    for (const QString &name : skinVariables().keys())
        sheet += QStringLiteral(" QLabel { color: ") + name + QStringLiteral("; }");
    applySkinVariables(sheet);
    for (int i = SkinText; i <= SkinVideo; ++i)
        if (!skinColor(i).isValid())
            std::abort();
    textColor();
    titleColor();
    qtharness::finish();
    return 0;
}
