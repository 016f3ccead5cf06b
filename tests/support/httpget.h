#pragma once

#include <curl/curl.h>

#include <string>
#include <vector>

namespace pm::test {

struct HttpReply {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::string contentType;
    std::string location;  // of a redirect
};

// One GET with libcurl, as a browser sends it except that the path goes out exactly as written
// ("/../" included), as a hostile page or tool would send it. headers replace or add lines
// ("Host: name").
HttpReply httpGet(const std::string& url, const std::vector<std::string>& headers = {});

}  // namespace pm::test
