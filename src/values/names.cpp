/*
 * Builds a strip's translated default name from its group and zero-based index; the numbers shown
 * count from one.
 */
#include "values/names.h"

#include "base/lang.h"

namespace {

const char *tr(const char *source) {
    // A missing translation becomes an empty text, so the builder is not handed a null.
    const char *t = lang_lookup(source);
    return t ? t : "";
}

} // namespace

value_str channel_name(int group, int index) {
    value_str out;
    value_str_builder b(out);
    switch (group) {
    case STRIP_GROUP_INPUT:
        // Pairs are named at their first index: 12 gives 13/14 and 14 gives 15/16.
        if (index == 24)
            b.str(tr("PC/MP3"));
        else if (index == 12 || index == 14)
            b.ints(tr("通道%d/%d"), index + 1, index + 2);
        else
            b.ints(tr("通道%d"), index + 1);
        break;
    case STRIP_GROUP_EFFECT:
        b.ints(tr("效果器%d"), index + 1);
        break;
    case STRIP_GROUP_OUTPUT:
        if (index == 8 || index == 9)
            b.str(tr("主输出"));
        else if (index == 4)
            b.str(tr("辅助输出5/6"));
        else
            b.ints(tr("辅助输出%d"), index + 1);
        break;
    case STRIP_GROUP_DCA:
        b.ints(tr("群组%d"), index + 1);
        break;
    default:
        break;
    }
    return out;
}
