// The Persian words the sample lists are made of (UTF-8, written with the Arabic kaf and yeh that
// Windows-1256 and the Iran System set hold), and the occupations with their job codes.
#pragma once

#include <array>
#include <string_view>

namespace sample_words {

inline constexpr std::array<std::string_view, 20> kMaleNames = {
    "علي",   "محمد", "حسين", "رضا",     "مهدي", "احمد",  "حسن",  "مجيد", "سعيد", "امير",
    "مصطفي", "جواد", "حميد", "ابراهيم", "اكبر", "محمود", "ناصر", "يوسف", "كاظم", "محمدرضا"};

inline constexpr std::array<std::string_view, 12> kFemaleNames = {
    "فاطمه", "زهرا", "مريم",  "زينب", "معصومه", "ليلا",
    "نرگس",  "سميه", "الهام", "مينا", "شيرين",  "طاهره"};

inline constexpr std::array<std::string_view, 24> kSurnames = {
    "محمدي", "احمدي",  "حسيني", "رضايي", "كريمي", "موسوي",  "جعفري", "صادقي",
    "رحيمي", "هاشمي",  "نوري",  "قاسمي", "عباسي", "ملكي",   "اكبري", "فرهادي",
    "كاظمي", "تهراني", "شريفي", "نجفي",  "باقري", "سلطاني", "اميني", "خسروي"};

// Fathers' names: the older generation's given names.
inline constexpr std::array<std::string_view, 16> kFatherNames = {
    "عباس", "قاسم", "غلامرضا", "اسماعيل", "محمود", "ناصر", "يوسف",  "حسين",
    "علي",  "محمد", "رحيم",    "عزيز",    "جعفر",  "نادر", "منصور", "حبيب"};

// Places of issue of the identity booklet.
inline constexpr std::array<std::string_view, 14> kPlaces = {
    "تهران", "اصفهان", "شيراز",    "تبريز", "مشهد", "كرج",  "قم",
    "اهواز", "رشت",    "كرمانشاه", "همدان", "يزد",  "اراك", "زنجان"};

inline constexpr std::string_view kMale = "مرد";
inline constexpr std::string_view kFemale = "زن";
inline constexpr std::string_view kIranian = "ايراني";

struct TOccupation {
  std::string_view Title;
  std::string_view JobCode;  // six digits
  int WageFactor;            // daily wage in percent of the legal minimum
};

inline constexpr std::array<TOccupation, 12> kOccupations = {{
    {"كارگر ساده", "931301", 100},
    {"جوشكار", "721202", 135},
    {"راننده", "832201", 125},
    {"نگهبان", "541401", 105},
    {"حسابدار", "331301", 160},
    {"تكنسين برق", "741101", 150},
    {"منشي", "412001", 115},
    {"سرپرست كارگاه", "312301", 190},
    {"انباردار", "432101", 120},
    {"آبدارچي", "951001", 100},
    {"كارمند اداري", "411001", 130},
    {"مكانيك", "723101", 140},
}};

}  // namespace sample_words
