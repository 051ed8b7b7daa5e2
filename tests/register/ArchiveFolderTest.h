#pragma once
// What the register's tests start from: an empty folder of archives and a
// place for the register's cache, both in a folder of their own.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class TArchiveFolderTest : public testing::Test {
protected:
    std::filesystem::path Folder() const { return std::filesystem::path(dir_.path().toStdString()) / "archives"; }
    std::filesystem::path Cache() const
    {
        return std::filesystem::path(dir_.path().toStdString()) / "cache" / "register.db";
    }

    void SetUp() override { std::filesystem::create_directories(Folder()); }

    // bytes as name in the folder of archives; its path.
    std::filesystem::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        const std::filesystem::path path = Folder() / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    QTemporaryDir dir_;
};
