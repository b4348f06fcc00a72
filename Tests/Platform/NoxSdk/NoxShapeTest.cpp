#include "NoxDynamicShape.h"
#include "NoxMaterial.h"
#include "NoxNodeBuilder.h"
#include "NoxServices.h"

#include <gtest/gtest.h>

namespace {

class NoxShapeTest : public testing::Test {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
};

NoxFaceSetData fourTriangles()
{
    NoxFaceSetData d;
    const float p[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    d.setPoints(4, p);
    d.getLoopStarts() = {0, 3, 6, 9, 12};
    d.getIndices() = {0, 1, 2, 0, 2, 3, 0, 1, 3, 1, 2, 3};
    return d;
}

TEST_F(NoxShapeTest, FaceDomainsFollowTheGeometry)
{
    AutoRefUnref<NoxShape> s(new NoxShape);
    EXPECT_EQ(s->getDomainsManager().getDomainsByFace().size(), 0u);
    auto* g = new NoxFaceSetGeom;
    NoxGeomModif modif;
    modif.setUndefinedModif();
    g->copyData(fourTriangles(), modif);
    s->initShape(g);
    NoxFaceDomainManager& m = s->getDomainsManager();
    ASSERT_EQ(m.getDomainsByFace().size(), 4u);
    EXPECT_EQ(m.getNumFaceDomains(), 1);
    NoxMaterialDomain* md = NoxMaterialDomainServer::addNewMaterialDomain(u"Glass");
    const int id = m.createFaceDomain(md);
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(m.addDomainFaces(id, {3, 1}));
    EXPECT_FALSE(m.addDomainFaces(id, {4}));
    EXPECT_FALSE(m.addDomainFaces(5, {0}));
    EXPECT_EQ(m.getDomainsByFace(), (PyxArray<int>{0, 1, 0, 1}));
    EXPECT_EQ(m.getFaceDomain(1)->getFaces(), (PyxArray<int>{1, 3}));
    EXPECT_EQ(m.getFaceDomain(0)->getFaces(), (PyxArray<int>{0, 2}));
    EXPECT_EQ(m.getFaceDomain(1)->getMaterialDomain(), md);
    EXPECT_EQ(m.getFaceDomain(2), nullptr);
    // A domain kept from before a change lists the faces after it.
    const NoxFaceDomain* kept = m.getFaceDomain(0);
    EXPECT_TRUE(m.addDomainFaces(id, {0}));
    EXPECT_EQ(kept->getFaces(), (PyxArray<int>{2}));
    EXPECT_EQ(m.getFaceDomain(1)->getFaces(), (PyxArray<int>{0, 1, 3}));
}

// The host's vertex normals: those set on the shape; else, for a face set
// without normals of its own, smooth ones worked out from the geometry as it
// is when asked; else none.
TEST_F(NoxShapeTest, VertexNormalsOfTheHost)
{
    AutoRefUnref<NoxShape> s(new NoxShape);
    EXPECT_EQ(NoxSDK::getVertexNormals(s.get()), nullptr);
    auto* g = new NoxFaceSetGeom;
    NoxFaceSetData d = fourTriangles();
    NoxGeomModif modif;
    g->copyData(d, modif);
    s->initShape(g);

    const PyxArray<Vector3f>* normals = NoxSDK::getVertexNormals(s.get());
    const PyxArray<int>* indices = NoxSDK::getVertexNormalIndices(s.get());
    ASSERT_NE(normals, nullptr);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(*normals, PyxArray<Vector3f>(4, Vector3f(0, 0, 1)));
    EXPECT_EQ(*indices, d.getIndices());
    // Asked again after the points moved: the answer follows, in the arrays
    // answered before.
    g->getData().getPoints()[2] = {1, 1, 0};
    for (Vector3f& p : g->getData().getPoints())
        p = {p.z, p.y, p.x};
    EXPECT_EQ(NoxSDK::getVertexNormals(s.get()), normals);
    EXPECT_EQ((*normals)[0].z, 0.0f);
    EXPECT_NE((*normals)[0].x, 0.0f);

    s->setVertexNormals({{0, 1, 0}}, PyxArray<int>(12, 0));
    EXPECT_EQ(*NoxSDK::getVertexNormals(s.get()), PyxArray<Vector3f>(1, Vector3f(0, 1, 0)));
    s->clearVertexNormals();
    g->getData().getNormals() = {{0, 0, 1}};
    EXPECT_EQ(NoxSDK::getVertexNormals(s.get()), nullptr);
    EXPECT_EQ(NoxSDK::getVertexNormalIndices(s.get()), nullptr);
}

TEST_F(NoxShapeTest, SymmetryDataThroughTheServer)
{
    AutoRefUnref<NoxShape> s(new NoxShape);
    EXPECT_EQ(NoxSymmetryServer::getSymmetryCacheData(s.get(), 0), nullptr);
    NoxSymmetryCacheData* d = NoxSymmetryServer::getSymmetryCacheData(s.get(), 1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(NoxSymmetryServer::getSymmetryCacheData(s.get(), 0), d);
    EXPECT_EQ(NoxSymmetryServer::getSymmetryCacheData(nullptr, 1), nullptr);
    EXPECT_FALSE(d->init(true, 1, {0, 0, 0}, {0, 0, 0}, true, 0.1f)); // no axis
    EXPECT_FALSE(d->init(true, 1, {1, 0, 0}, {0, 0, 0}, true, -1.0f));
    EXPECT_FALSE(d->isInitialised());
    EXPECT_TRUE(d->init(true, 1, {0, 1, 0}, {0, 2, 0}, true, 0.1f));
    EXPECT_EQ(d->getSymmetryPlaneAxis(), Vector3f(0, 1, 0));
    EXPECT_TRUE(d->getMasterPart());
}

TEST_F(NoxShapeTest, NodeBuilderPolylineSets)
{
    NoxPolylineSetData data;
    const float sq[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0};
    data.addPolyline(sq, 4, false);
    data.addPolyline(sq, 2, false);
    AutoRefUnref<NoxShape> plain(NoxNodeBuilder::createPolylineSet(data, false));
    auto* g = kCast<NoxPolylineSetGeom>(plain->getGeometry());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->getData().getNumPoints(), 6);
    EXPECT_FALSE(g->getData().isClosed(0));

    AutoRefUnref<NoxShape> closing(NoxNodeBuilder::createPolylineSet(data, true));
    auto* c = kCast<NoxPolylineSetGeom>(closing->getGeometry());
    EXPECT_EQ(c->getData().getNumPoints(), 5); // the returning point goes
    EXPECT_TRUE(c->getData().isClosed(0));
    EXPECT_FALSE(c->getData().isClosed(1)); // two points never close

    NoxPolylineSetData bad = data;
    bad.getIndices()[1] = 9;
    EXPECT_EQ(NoxNodeBuilder::createPolylineSet(bad, false), nullptr);
}

TEST_F(NoxShapeTest, NodeBuilderNurbsCurves)
{
    NoxNurbsCurveData d;
    NoxPolylineData p;
    p.getPoints() = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}};
    ASSERT_TRUE(d.setCanonical(p, 2, false, 0));
    AutoRefUnref<NoxNurbsCurveShape> c(NoxNodeBuilder::createNurbsCurve(d, 5, true));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->getNurbsExt()->getRange(), 5);
    EXPECT_EQ(c->getNurbsExt()->getBuiltByNurbs(), 1);
    EXPECT_EQ(c->getNurbsExt()->getNurbsCurveData().getNumCVs(), 3);
    ASSERT_NE(c->getControlPolyline(), nullptr);
    AutoRefUnref<NoxNurbsCurveShape> bare(NoxNodeBuilder::createNurbsCurve(d, 5, false));
    EXPECT_EQ(bare->getControlPolyline(), nullptr);
    d.setDegree(7);
    EXPECT_EQ(NoxNodeBuilder::createNurbsCurve(d, 5, true), nullptr);
}

TEST_F(NoxShapeTest, EditionBracketNests)
{
    AutoRefUnref<NoxShape> s(new NoxShape);
    s->startEdition();
    s->startEdition();
    s->endEdition(true);
    EXPECT_TRUE(s->isInEdition());
    s->endEdition(true);
    EXPECT_FALSE(s->isInEdition());
    s->endEdition(true);
    EXPECT_EQ(s->getNumEditionsEnded(), 2);
}

} // namespace
