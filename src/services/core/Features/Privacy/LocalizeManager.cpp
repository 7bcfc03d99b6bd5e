/*
 * Holds a fixed table of texts by id and picks one of three languages from the engine's current
 * culture. The culture is asked at each lookup, so a change of language shows at the next call.
 * The table is filled in the constructor and not changed afterwards, so lookups take no lock.
 */
#include "services/core/Features/Privacy/LocalizeManager.h"

#include "engine/Application.h"
#include "engine/Debug.h"
#include "text/Ascii.h"
#include "text/Format.h"

namespace Tandelle::Privacy {

LocalizeManager& LocalizeManager::Instance() {
    // A function-local static is created once under the runtime's own lock.
    static LocalizeManager instance;
    return instance;
}

// Each entry lists its texts in the field order of TextNode: Chinese, English, Vietnamese.
// Swapping two would compile and show the wrong language. The ids have a gap, 9 to 11, and asking
// for one of those gives the empty text.
LocalizeManager::LocalizeManager()
    : m_content{
          {1, {"网络错误！", "Network Error！", "Lỗi mạng!"}},
          {2, {"返回", "Back", "Trở về"}},
          {3, {"警告", "Warning", "Cảnh báo"}},
          {4, {"退出", "Exit", "Thoát"}},
          {5, {"错误", "Error", "Lỗi"}},
          {6, {"重试", "Retry", "Thử lại"}},
          {7, {"隐私配置解析错误，错误码：", "The privacy configuration resolution failed,Error Code:",
               "Lỗi giải mã cấu hình riêng tư, Mã Lỗi:"}},
          {8, {"游戏配置解析错误", "The game configuration resolution failed", "Lỗi giải mã cấu hình trò chơi"}},
          {12, {"获取隐私数据超时，错误码：", "Get privacy configuration timeout,Error Code:",
                "Quá thời gian khi lấy cấu hình riêng tư, Mã Lỗi:"}},
          {13, {"隐私数据接口异常，错误码：", "The privacy api exception,Error Code:",
                "Lỗi ngoại lệ API dữ liệu riêng tư, Mã Lỗi:"}},
          {14, {"隐私数据接口未知错误，错误码：", "The privacy api unknown error,Error Code:",
                "Lỗi không xác định từ API dữ liệu riêng tư, Mã Lỗi:"}},
          {15, {"证书校验失败，请检查设备的系统时间是否正确，错误码：",
                "Certificate verification failed, please check if the device's system time is accurate.Error Code:",
                "Xác minh chứng chỉ thất bại, vui lòng kiểm tra xem thời gian hệ thống của thiết bị có chính xác "
                "không. Mã Lỗi:"}},
      } {}

std::string LocalizeManager::GetLocalTextById(int id) const {
    const auto it = m_content.find(id);
    if (it == m_content.end()) {
        engine::Debug::LogError("字体ID" + std::to_string(id) + "不存在！");
        return {};
    }
    const std::string language = GetGameLanguage();
    if (language == "zh") return it->second.zh;
    if (language == "vi") return it->second.vi;
    // Only a language without its own texts is logged: "fr" logs and reads English, while "en"
    // goes straight to the return.
    if (language != DefaultLanguage)
        engine::Debug::Log(platform::Format("字体 ID:{0}language:{1}版本不存在！已使用默认语言{2}", id, language,
                                            std::string(DefaultLanguage)));
    return it->second.en;
}

std::string LocalizeManager::GetGameLanguage() {
    const std::string culture = engine::Application::currentCultureName();
    // Without a dash, find gives npos and substr keeps the whole name, so "en" stays "en". Lower
    // case matters because the lookup compares with "zh" and "vi" exactly.
    return platform::AsciiToLower(culture.substr(0, culture.find('-')));
}

std::string LocalizeManager::GetLocalArea() {
    const std::string culture = engine::Application::currentCultureName();
    // Searches from the end, so a script part in the middle is skipped: "zh-Hant-TW" gives "TW".
    // The case is left as the culture has it.
    const auto dash = culture.rfind('-');
    return dash == std::string::npos ? std::string() : culture.substr(dash + 1);
}

}  // namespace Tandelle::Privacy
