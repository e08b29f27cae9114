#include "reference_service.h"

#include <httplib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "hollmar/json/json_io.h"

namespace hollmar::service {

namespace {

constexpr const char* JSON_TYPE = "application/json";

bool readFile(const std::filesystem::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

void answer(httplib::Response& res, const Answer& a) {
    res.status = a.status;
    if (!a.body.empty()) res.set_content(a.body, JSON_TYPE);
}

}  // namespace

ReferenceService::ReferenceService(ServiceConfig config)
    : config_(std::move(config)), book_(std::make_unique<PlayerBook>(config_.database)) {}

ReferenceService::~ReferenceService() {
    stop();
}

std::string ReferenceService::origin() const {
    return "https://" + config_.host + ":" + std::to_string(port_);
}

bool ReferenceService::start() {
    if (!book_->isOpen()) {
        error_ = "cannot open the database " + config_.database.string() + ": " + book_->error();
        return false;
    }
    server_ = std::make_unique<httplib::SSLServer>(config_.certFile.string().c_str(),
                                                   config_.keyFile.string().c_str());
    if (!server_->is_valid()) {
        error_ = "cannot load the certificate or key";
        return false;
    }
    routes();
    port_ = config_.port == 0
                ? server_->bind_to_any_port(config_.host)
                : (server_->bind_to_port(config_.host, config_.port) ? config_.port : -1);
    if (port_ <= 0) {
        error_ = "cannot listen on " + config_.host + ":" + std::to_string(config_.port);
        return false;
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return true;
}

void ReferenceService::stop() {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

void ReferenceService::routes() {
    httplib::SSLServer& s = *server_;
    s.set_payload_max_length(JSON_MAX_BYTES);
    s.set_read_timeout(10);
    s.set_write_timeout(10);
    if (config_.log)
        s.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
        });

    s.Get("/seasons.json", [this](const httplib::Request&, httplib::Response& res) {
        std::string text;
        if (!readFile(config_.root / "seasons.json", text)) {
            res.status = 404;
            return;
        }
        res.set_header("Cache-Control", "no-cache");
        res.set_content(text, JSON_TYPE);
    });
    // The manifest and the installers it names (with their signatures); the library keeps
    // requests inside the folder.
    if (std::filesystem::is_directory(config_.root / "updates"))
        s.set_mount_point("/updates", (config_.root / "updates").string());

    s.Post("/api/sync", [this](const httplib::Request& req, httplib::Response& res) {
        if (req.get_header_value("Content-Type").rfind(JSON_TYPE, 0) != 0) {
            answer(res, {415, R"({"error":"application/json expected"})"});
            return;
        }
        const auto body = parseJson(req.body);
        if (!body) {
            answer(res, {400, R"({"error":"not JSON"})"});
            return;
        }
        const Answer a = book_->sync(*body);
        if (a.status == 200 && drop_ > 0) {
            --drop_;
            // Headers go out announcing the body, then the connection ends.
            res.status = 200;
            res.set_content_provider(
                a.body.size(), JSON_TYPE,
                [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            return;
        }
        answer(res, a);
    });

    // The ping comes as text/plain (a simple request for browsers); its body is JSON.
    s.Post("/api/hello", [this](const httplib::Request& req, httplib::Response& res) {
        const auto body = parseJson(req.body);
        answer(res, body ? book_->hello(*body, utcDay()) : Answer{400, {}});
    });

    s.Get("/" + config_.game + "/", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content("<!doctype html><meta charset=\"utf-8\"><title>" + config_.game +
                            "</title><h1>" + config_.game +
                            "</h1><p>A orvane game. Get it for Windows from the maker.</p>",
                        "text/html; charset=utf-8");
    });
}

}  // namespace hollmar::service
