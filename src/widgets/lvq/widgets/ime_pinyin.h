#pragma once
// lv_ime_pinyin: a pinyin input method on top of a keyboard. Letters typed in pinyin mode go into
// the text area as usual and are also collected as the pending syllables; the candidate panel then
// offers the characters of the longest leading syllable found in the dictionary (most frequent
// first, a page at a time with "<" and ">"). Tapping a candidate replaces that syllable's letters
// with the character and goes on with the letters left over, so "beisi" gives 贝 and then 斯.
// Letters that match no syllable simply stay as typed, and the "中"/"En" key (added to the letter
// layouts of the keyboard) switches pinyin off for plain Latin typing.
#include "widgets/lvq/obj.h"

#include <QPointer>
#include <QString>

#include <map>
#include <string>
#include <vector>

namespace lvq {

// One dictionary entry: a syllable in lower-case letters and its characters in the order offered.
// A table ends with {nullptr, nullptr}.
struct pinyin_dict_t {
    const char *py;
    const char *py_mb;
};

// The labels of the mode key: pinyin on, pinyin off.
#define LV_IME_PINYIN_KEY_CN "中"
#define LV_IME_PINYIN_KEY_EN "En"

class ImePinyin : public Obj {
public:
    explicit ImePinyin(Obj *parent);
    ~ImePinyin() override;
    void theme_apply() override;
    Res class_event(Event &e) override;

    void set_dict(const pinyin_dict_t *dict);
    void set_keyboard(Obj *kb);
    Obj *keyboard() const { return kb_; }
    Obj *cand_panel() const { return panel_; }
    void set_active(bool pinyin);
    bool active() const { return active_; }
    const std::string &input() const { return input_; }
    // The characters on offer for the pending syllable (all pages).
    const std::vector<QString> &candidates() const { return cands_; }
    // Types candidate i of the whole list (not of the page); false when there is none.
    bool pick(size_t i);
    // Drops the pending syllables and hides the panel (the typed letters stay).
    void reset();

private:
    static void kb_value_changed(Event *e);
    static void cand_clicked(Event *e);
    static void page_clicked(Event *e);
    static void panel_deleted(Event *e);
    void on_key(const std::string &key);
    void refresh();
    void show_page();
    void install_maps();
    bool input_before_cursor() const;

    std::map<std::string, const char *> dict_;
    QPointer<Obj> kb_;
    QPointer<Obj> panel_;
    bool active_ = true;
    std::string input_;
    size_t matched_ = 0; // letters of input_ the candidates stand for
    std::vector<QString> cands_;
    size_t page_ = 0;
    std::vector<const char *> maps_[2]; // lower, upper with the mode key
};

Obj *ime_pinyin_create(Obj *parent);
void ime_pinyin_set_dict(Obj *ime, const pinyin_dict_t *dict);
void ime_pinyin_set_keyboard(Obj *ime, Obj *kb);
Obj *ime_pinyin_get_kb(const Obj *ime);
Obj *ime_pinyin_get_cand_panel(const Obj *ime);
ImePinyin *ime_pinyin_cast(Obj *obj);

} // namespace lvq
