/*
 * Sends the announcement list request through RestClient's SendAsync. The overload without a token
 * calls the virtual one with an empty token, which can never request a stop, so overriding the
 * latter covers both calls.
 */
#include "services/core/Features/Announcement/AnnouncementClient.h"

#include "services/core/Rest/RestClientJson.h"

namespace Tandelle::Announcement::V1 {

using Services::Core::Rest::RestOperation;
using platform::Task;

namespace {

constexpr RestOperation Announcements{"GET", "/Announcement/Announcements"};

}  // namespace

Task<std::vector<AnnouncementOpenAPIModel>> AnnouncementClient::AnnouncementsAsync() {
    return AnnouncementsAsync(std::stop_token{});
}
Task<std::vector<AnnouncementOpenAPIModel>> AnnouncementClient::AnnouncementsAsync(std::stop_token cancellationToken) {
    return SendAsync<std::vector<AnnouncementOpenAPIModel>>(Announcements, std::move(cancellationToken));
}

}  // namespace Tandelle::Announcement::V1
