#pragma once

// The REST client of the announcement list.

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "services/core/Features/Announcement/AnnouncementOpenAPIModel.h"
#include "services/core/Rest/RestClient.h"

namespace Tandelle::Announcement::V1 {

class AnnouncementClient : public Services::Core::Rest::RestClient {
public:
    using RestClient::RestClient;

    // GET "/Announcement/Announcements": every announcement in the reply's order; one element that
    // does not read fails the whole list.
    virtual platform::Task<std::vector<AnnouncementOpenAPIModel>> AnnouncementsAsync();
    virtual platform::Task<std::vector<AnnouncementOpenAPIModel>> AnnouncementsAsync(std::stop_token cancellationToken);
};

}  // namespace Tandelle::Announcement::V1
